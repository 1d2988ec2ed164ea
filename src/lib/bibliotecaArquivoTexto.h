#pragma once
#include <QString>

#include <functional>

// Opens a written file with the desktop's default application. The core has no
// desktop access, so it does nothing until the program sets it.
extern std::function<void(const QString& pNomArq)> vAbrirArquivoExterno;

// The file holds exactly pTexto afterwards (UTF-8, nothing added). A failure is
// shown with Erro and answers false; pSeErroFinalizarAplicativo then also
// requests the end of the program.
bool GravaArquivoTexto(const QString& pNomeAq, const QString& pTexto, bool pSeErroFinalizarAplicativo);

// Writes pTexto (UTF-8) into a file that did not exist before: when pNomeAq is
// taken (by a file, a folder or a symbolic link, which is never followed) the
// first free of "<name>_2.<ext>", "<name>_3.<ext>", ... is used. A file that
// could not be written whole is removed. Answers the name written; a failure
// is shown with Erro as in GravaArquivoTexto and answers empty.
QString GravaArquivoTextoNovo(const QString& pNomeAq, const QString& pTexto, bool pSeErroFinalizarAplicativo);

// Writes pTexto ended by "\r\n" (added only when missing), optionally signs it.
// A write failure raises PelstromError after the optional message; a failed
// signature answers false and leaves the file written, unsigned.
bool GravaArquivo(const QString& pNomArq, const QString& pTexto, bool pApacecerMessage, bool pAbrirNoBlocoDeNotas,
    bool AssinarEAD, bool AssinarEADIndicadorFinalDeLinha);
bool GravaArquivo(const QString& pNomArq, const QString& pTexto, bool pApacecerMessage);

// Appends the line "EAD" + the hexadecimal MD5-with-RSA signature of the file
// as it stands, made with the key "chave.pem" of the program folder.
bool GravaArquivo_AssinaEAD(const QString& pNomArq);

// Appends pAddTexto (creating the file when missing), then "\r\n" when asked.
// Answers true; a write failure raises PelstromError.
bool GravaArquivo_Addlinha(const QString& pNomArq, const QString& pAddTexto, bool pPularLinhaAposEscreverLinha);
