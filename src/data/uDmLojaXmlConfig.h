#pragma once
#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <array>
#include <vector>

class MemTable;

// The configuration file PelstromCfg.xml: its elements, its reading and its
// writing. The posting rules of the lists stay with the store data module.

// The elements of a Banco entry and of a ListLoja, in the order they are written.
extern const std::array<QLatin1String, 7> kElementosBanco;
enum ElementoBanco { eNome, eServidor, ePath, ePorta, eUsuario, eSenha, eXmlGerarAutomatico };
extern const std::array<QLatin1String, 4> kElementosListLoja;

// A month of the ledger as the file has it.
struct ArqEnvLido {
    int ano = 0;
    int mes = 0;
    std::vector<std::array<QString, 4>> listLojas;
};

// An entry of the file as it stands, before the list's rules see it.
struct BancoLido {
    std::array<QString, 7> textos;
    std::vector<ArqEnvLido> arqEnvs;
};

// The whole file, read before any table changes, so that a file that is not
// well-formed loads nothing. Raises PelstromError with the reason.
std::vector<BancoLido> XmlConfigLerArquivo(const QString& arquivo);

// The document of every row in the connection list's view; for each, the
// ledger rows that the ledger's view shows once that connection is current,
// one ArqEnv per run of equal months in the ledger's order.
QByteArray XmlConfigMontarDocumento(MemTable& conexoes, MemTable& enviado);

// The document of XmlConfigMontarDocumento into the file; a text that the
// file cannot hold raises PelstromError, and the old file stays as it was.
void XmlConfigGravar(const QString& arquivo, MemTable& conexoes, MemTable& enviado);

// Replaces the file only by a complete new one, readable by its owner only,
// and keeps the old file's owner and group when root saves it.
// Raises PelstromError with the reason; the old file is then untouched.
void XmlConfigGravarArquivo(const QString& arquivo, const QByteArray& conteudo);
