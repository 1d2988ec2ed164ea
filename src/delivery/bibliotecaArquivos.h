#pragma once
#include <QString>
#include <QStringList>

// The part after the folder: after the last "\", "/" or ":"; the whole text
// when there is none.
QString ArquivoFileNameSemPath(const QString& pPathComFileName);

// Adds every file of pFile, in order, with Deflate under its bare name to the
// archive pZipFile (created when missing, otherwise added to). The archive is
// written to a temporary file beside it and renamed at the end, so a failure
// (unreadable file, full disk) leaves the earlier state and raises
// PelstromError. True when every file went in.
bool Zip(const QString& pZipFile, const QStringList& pFile);

// Full paths of the entries of pPath matching the mask pArquivos (ignoring
// case), hidden and system files included, in name order; with Sub, the
// matching subfolders are listed the same way at their place. A missing
// folder gives an empty list. Always true.
bool ArquivoDir(QStringList& pResultListFile, const QString& pPath, const QString& pArquivos, bool Sub);

// Deletes the file; with pInsistirAteConcluir it tries again every 100 ms,
// from the 10th attempt on with the busy window telling how hard it is, and
// gives up after pTentativasMax attempts. True when the file no longer exists.
constexpr int kArquivoApagarTentativasMax = 1200; // about two minutes
bool ArquivoApagar(const QString& pFileName, bool pInsistirAteConcluir,
    int pTentativasMax = kArquivoApagarTentativasMax);

// Packs the "*.xml" files of pPasta into pPasta + ".Zip", replacing an
// earlier archive of that name; pZipFile receives the archive's path. False
// with a Portuguese pMsgErro when the old archive stays or the new one cannot
// be built (then no archive is left).
bool ArquivoPastaCompactar(const QString& pPasta, QString& pZipFile, QString& pMsgErro);
