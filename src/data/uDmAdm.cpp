#include "data/uDmAdm.h"

#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"

TDmAdm* DmAdm = nullptr;

TDmAdm::TDmAdm(TDmLoja& dmLoja, QObject* parent) : QObject(parent)
{
    cdsDbVersao.addField(QStringLiteral("DbNome"), FieldType::String, 30);
    cdsDbVersao.addField(QStringLiteral("Versao"), FieldType::String, 15).setDisplayLabel(QStringLiteral("Versão"));
    cdsDbVersao.addField(QStringLiteral("DataHora"), FieldType::DateTime).setDisplayLabel(QStringLiteral("Data/Hora"));
    cdsDbVersao.addField(QStringLiteral("Ativo"), FieldType::String, 1);
    cdsDbVersao.addField(QStringLiteral("Script"), FieldType::Memo);
    cdsDbVersao.setMasterSource(&dmLoja.dsCfgConexao, QStringLiteral("Nome"), QStringLiteral("DbNome"));
    DbAbrirCds(cdsDbVersao, true);
}

TDmAdm::~TDmAdm() = default;
