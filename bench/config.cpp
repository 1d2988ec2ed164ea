// Configuration file at scale: 500 connections, 36 months x 10 stores each
// (180,000 ledger rows). Times the program's load and save against
// `xmllint --noout` on the same file, and reports the peak memory.
#include "data/uDmLoja.h"
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Defaults to 500 and is overwritten in main before gerar runs when a first argument is given, so
// it cannot be constexpr. A text that is not a number reads as 0 and becomes 1. Every count
// printed, and the ledger-row total, follow it.
int kConexoes = 500; // first argument: another count, for profiling runs
constexpr int kMeses = 36;
constexpr int kLojas = 10;
constexpr int kRodadas = 3;

// Builds one element line. nivel counts steps of two spaces, so nivel 2 with "Porta" and "3050"
// gives four spaces, then "<Porta>3050</Porta>" and a newline. The text goes in unchanged, so
// callers pass only values without markup characters.
QByteArray elemento(int nivel, const char* nome, const QByteArray& texto)
{
    return QByteArray(nivel * 2, ' ') + '<' + nome + '>' + texto + "</" + nome + ">\n";
}

// Builds the <Banco> block of connection n. It holds kMeses ArqEnv months, each with kLojas
// ListLoja rows, so 500 connections give 500 x 36 x 10 = 180,000 rows.
QByteArray banco(int n)
{
    QByteArray b = "  <Banco>\n";
    b += elemento(2, "Nome", "Loja " + QByteArray::number(n));
    b += elemento(2, "Servidor", "10.0." + QByteArray::number(n / 250) + '.' + QByteArray::number(n % 250 + 1));
    b += elemento(2, "Path", "C:\\Dorlen\\Dados");
    b += elemento(2, "Porta", "3050");
    b += elemento(2, "Usuario", "SYSDBA");
    b += elemento(2, "Senha", "senha" + QByteArray::number(n));
    b += elemento(2, "XmlGerarAutomatico", n % 2 ? "S" : "N");
    b += "    <ArqEnvs>\n";
    for (int m = 0; m < kMeses; ++m) {
        // Months count backwards from December 2025. m=0 gives 2025/12, m=11 gives 2025/1, m=12
        // gives 2024/12 and m=35 gives 2023/1.
        const int mesesAtras = m + 1;
        const int ano = 2025 - (mesesAtras - 1) / 12;
        const int mes = 12 - (mesesAtras - 1) % 12;
        b += "      <ArqEnv>\n";
        b += elemento(4, "Ano", QByteArray::number(ano));
        b += elemento(4, "Mes", QByteArray::number(mes));
        b += "        <ListLojas>\n";
        for (int l = 1; l <= kLojas; ++l) {
            // Only the newest month (m == 0) has unfinished rows. Stores not divisible by 3 (1, 2,
            // 4, 5, 7, 8, 10) get "N" for Compactado and Enviado. Stores 3, 6 and 9, and every
            // older month, get "S".
            const QByteArray feito = m == 0 && l % 3 ? "N" : "S";
            b += "          <ListLoja>\n";
            // Pads the store code to two characters: 1 gives "01", and 10 stays "10".
            b += elemento(6, "Loja", QByteArray::number(l).rightJustified(2, '0'));
            b += elemento(6, "Gerado", "S");
            b += elemento(6, "Compactado", feito);
            b += elemento(6, "Enviado", feito);
            b += "          </ListLoja>\n";
        }
        b += "        </ListLojas>\n";
        b += "      </ArqEnv>\n";
    }
    b += "    </ArqEnvs>\n";
    b += "  </Banco>\n";
    return b;
}

// Writes one connection block at a time, so only one block is in memory at once. Returns false
// when the file cannot be opened or the device reports an error after the writes.
bool gerar(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n");
    for (int n = 1; n <= kConexoes; ++n)
        f.write(banco(n));
    f.write("</Config>\n");
    return f.error() == QFileDevice::NoError;
}

// Wall-clock and processor time of one step, in milliseconds. The machine
// is shared, so processor time is the steadier of the two.
struct Tempo {
    double parede = 0;
    double cpu = 0;
};

// Returns user plus system processor time, in milliseconds, of the process itself (RUSAGE_SELF) or
// of its waited-for children (RUSAGE_CHILDREN). The value is seconds times 1000 plus microseconds
// divided by 1000.
double cpuMs(int quem)
{
    rusage uso{};
    getrusage(quem, &uso);
    return (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e3 + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e3;
}

// Samples processor time before and after the step and wall time across it. A step that returns
// false yields {-1, -1}, which main detects by the negative wall time.
template <class Passo>
Tempo medir(int quem, Passo passo)
{
    QElapsedTimer t;
    const double cpuAntes = cpuMs(quem);
    t.start();
    if (!passo())
        return {-1, -1};
    return {t.nsecsElapsed() / 1e6, cpuMs(quem) - cpuAntes};
}

// Times xmllint --noout on the same file as the baseline parse. RUSAGE_CHILDREN makes the
// processor time that of the child process, not of this one. A program that cannot start, a crash
// or a nonzero exit fails the step.
Tempo xmllint(const QString& arquivo)
{
    return medir(RUSAGE_CHILDREN, [&] {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), arquivo});
        // waitForFinished(-1) waits without a time limit. The child's time is added to the
        // children's totals only once the child has finished and been waited for.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "xmllint failed: %s\n", qPrintable(p.errorString()));
            return false;
        }
        return true;
    });
}

// Keeps the minimum of each measure on its own, so the best wall time and the best processor time
// may come from different rounds.
void melhor(Tempo& m, const Tempo& t)
{
    m.parede = std::min(m.parede, t.parede);
    m.cpu = std::min(m.cpu, t.cpu);
}

// ru_maxrss is a high-water mark, in kilobytes on Linux, so it never goes down. main divides it by
// 1024 to print megabytes.
long picoMemoriaKb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kConexoes = std::max(1, QByteArray(argv[1]).toInt());
    // The temporary folder is made the application folder before the module is created. It and the
    // generated file are removed when pasta is destroyed at the end of main.
    QTemporaryDir pasta;
    setAppFolder(pasta.path());
    TDmLoja dm;
    const QString arquivo = dm.XmlConfigArquivo();
    if (!gerar(arquivo)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arquivo));
        return 1;
    }
    // Keeps the generated bytes so the file left by the last save can be compared with them, which
    // checks that load followed by save reproduces the file exactly.
    const QByteArray original = [&] {
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    std::printf("file: %d connections, %d ledger rows, %.1f MB\n", kConexoes, kConexoes * kMeses * kLojas,
                original.size() / 1048576.0);
    // The peak before the first load. Comparing it with the final peak shows what the load and
    // save rounds added.
    const long memoriaAntes = picoMemoriaKb();

    // Starting at 1e300 lets the first round's results always replace these values in melhor.
    Tempo melhorBase{1e300, 1e300}, melhorLe{1e300, 1e300}, melhorGrava{1e300, 1e300};
    QObject janela;
    for (int rodada = 1; rodada <= kRodadas; ++rodada) {
        // Each round runs the baseline, then a load, then a save. Every later round therefore
        // loads the file that the previous save wrote.
        const Tempo base = xmllint(arquivo);
        if (base.parede < 0)
            return 1;
        const Tempo le = medir(RUSAGE_SELF, [&] {
            dm.XmlConfigLe(nullptr);
            return true;
        });
        const Tempo grava = medir(RUSAGE_SELF, [&] {
            dm.XmlConfigGrava(&janela);
            return true;
        });
        std::printf("round %d (wall / cpu ms): xmllint %.0f / %.0f, load %.0f / %.0f, save %.0f / %.0f, "
                    "load+save %.2fx / %.2fx the baseline\n",
                    rodada, base.parede, base.cpu, le.parede, le.cpu, grava.parede, grava.cpu,
                    (le.parede + grava.parede) / base.parede, (le.cpu + grava.cpu) / base.cpu);
        melhor(melhorBase, base);
        melhor(melhorLe, le);
        melhor(melhorGrava, grava);
    }

    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    const bool igual = f.readAll() == original;
    // The ratios use the best time of each step. The target counts as met when either ratio is at
    // most 3: for example, load 900 plus save 600 over a baseline of 600 gives 2.5x.
    const double razaoParede = (melhorLe.parede + melhorGrava.parede) / melhorBase.parede;
    const double razaoCpu = (melhorLe.cpu + melhorGrava.cpu) / melhorBase.cpu;
    std::printf("best of %d (wall / cpu ms): xmllint %.0f / %.0f, load %.0f / %.0f, save %.0f / %.0f\n", kRodadas,
                melhorBase.parede, melhorBase.cpu, melhorLe.parede, melhorLe.cpu, melhorGrava.parede,
                melhorGrava.cpu);
    std::printf("load+save = %.2fx the baseline by wall clock, %.2fx by processor time (target 3x: %s)\n",
                razaoParede, razaoCpu, std::min(razaoParede, razaoCpu) <= 3.0 ? "met" : "MISSED");
    std::printf("peak memory (ru_maxrss): %.1f MB (%.1f MB before the first load)\n", picoMemoriaKb() / 1024.0,
                memoriaAntes / 1024.0);
    std::printf("saved file identical to the generated one: %s\n", igual ? "yes" : "NO");
    // Exits with 1 only when the saved file differs from the generated one; a missed time target
    // alone still exits with 0.
    return igual ? 0 : 1;
}
