/*
 * Checks the colour rules of the database grid painter: which shade the current row's background
 * and text take for a given cell colour, when the check and button columns stay white, and that
 * the result keeps enough contrast to read. The colour functions are tested through tables of
 * cases. A fixture then builds a three-row in-memory table, a model over it and a real table view
 * with the painter installed. It reads pixels from a grab of the viewport after moving the table's
 * current record. Focus matters only for white cells, so the focused case needs a window the
 * platform will activate.
 */
#include "lib/widgets/bibliotecaDbGrid.h"
#include "lib/widgets/bibliotecaForms.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

namespace {

// One mapping from an input colour to the colour the function under test must return; both colour
// tables below use it.
struct CasoCor {
    TColor de;
    TColor para;
};

} // namespace

TEST(DbGridCores, CurrentRowBackgroundByCellBackground)
{
    // Each entry is checked with focus on and off. Colours outside the fixed pairs are darkened by
    // 90 per channel with a floor of zero: CorRGB(40, 200, 60) gives 40-90 → 0, 200-90 = 110 and
    // 60-90 → 0, that is CorRGB(0, 110, 0); 12303359 gives 0xFF-90 = 165 and 0xBB-90 = 97.
    const CasoCor casos[] = {
        {0x00FFFF, 0x008080}, {0x00FF00, 0x008000}, {0x0000FF, 0x000080}, {0xC0C0C0, 0x808080},
        {0xAB713D, 0x916033}, {0xFFF1CC, 0xA56D3A}, {0xFFFBF0, 0xA56D3A}, {0xFFFBF1, 0xA56D3A},
        {0xB0E9EC, 0x2EC7C2}, {0xC0DCC0, 0x549854}, {0xDFDFFF, 0x8484FF}, {0x5959FF, 0x3333FF},
        {clWindow, clActiveCaption},
        {12303359, CorRGB(0xFF - 90, 0xBB - 90, 0xBB - 90)}, // not in the table: darkened by 90
        {13565902, CorRGB(0xCE - 90, 0xFF - 90, 0xCE - 90)},
        {CorRGB(40, 200, 60), CorRGB(0, 110, 0)},
    };
    for (const CasoCor& c : casos) {
        SCOPED_TRACE(QString::number(c.de, 16).toStdString());
        EXPECT_EQ(DbGrid_CorToSelFundo(c.de, true), c.para);
        EXPECT_EQ(DbGrid_CorToSelFundo(c.de, false), c.para) << "only white depends on the focus";
    }
    // White is the one focus-dependent input: focused it becomes 0x954A00, unfocused the inactive
    // selection colour.
    EXPECT_EQ(DbGrid_CorToSelFundo(clWhite, true), TColor(0x954A00));
    EXPECT_EQ(DbGrid_CorToSelFundo(clWhite, false), CorSelInative_Fundo);
}

TEST(DbGridCores, CurrentRowTextByCellText)
{
    // Black and the three primaries are fixed pairs. Other colours are lightened by 200 per
    // channel and capped at 255, so CorRGB(10, 20, 30) becomes 210, 220, 230, and clRed keeps 255
    // in its red channel while the other two rise from 0 to 200.
    const CasoCor casos[] = {
        {0x000000, 0xFFFFFF},
        {0x00FFFF, 0x008080},
        {0x008000, 0x80FF80},
        {0x000080, 0x0000FF},
        {clRed, CorRGB(255, 200, 200)}, // lightened by 200
        {CorRGB(10, 20, 30), CorRGB(210, 220, 230)},
    };
    for (const CasoCor& c : casos)
        EXPECT_EQ(DbGrid_CorToSelFont(c.de), c.para) << std::hex << c.de;
}

TEST(DbGridCores, CellColoursByColumnRowAndFocus)
{
    // Each case gives the field name, whether its row is current, whether the grid has focus and
    // whether only a focused grid shows the selection. With that last flag set, an unfocused grid
    // leaves its current row in the legend colour. The lk_Checar column, matched in any case, and
    // a column whose name begins with Btn stay white; NomeBtn is shaded like any other column.
    struct Caso {
        const char* nome;
        const char* campo;
        bool atual;
        bool focado;
        bool apenasFocado;
        DbGridCores esperado;
    };
    const TColor verdeLegenda = 13565902;
    const Caso casos[] = {
        {"other row keeps its colours", "Ano", false, true, false, {verdeLegenda, clBlack}},
        {"current row, focused", "Ano", true, true, false, {DbGrid_CorToSelFundo(verdeLegenda, true), clBlack}},
        {"current row, not focused", "Ano", true, false, false, {DbGrid_CorToSelFundo(verdeLegenda, false), clBlack}},
        {"current row, only the focused grid selects", "Ano", true, false, true, {verdeLegenda, clBlack}},
        {"current row, focused grid selects", "Ano", true, true, true, {DbGrid_CorToSelFundo(verdeLegenda, true), clBlack}},
        {"check column on the current row", "lk_Checar", true, true, false, {clWhite, clBlack}},
        {"check column in other case", "LK_CHECAR", true, true, false, {clWhite, clBlack}},
        {"check column on another row", "lk_Checar", false, false, false, {clWhite, clBlack}},
        {"button column", "btnEnviar", true, true, false, {clWhite, clBlack}},
        {"only begins with Btn counts", "NomeBtn", true, true, false, {DbGrid_CorToSelFundo(verdeLegenda, true), clBlack}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DBGrid_CoresDaCelula(QString::fromLatin1(c.campo), c.atual, c.focado, c.apenasFocado, verdeLegenda,
                      clBlack),
            c.esperado);
    }
}

// The current row must stay readable in every colour the main window's
// grids use, focused or not.
TEST(DbGridCores, CurrentRowTextReadsOnItsShade)
{
    struct Caso {
        const char* nome;
        TColor fundo;
        TColor fonte;
    };
    const Caso casos[] = {
        {"white, black text", clWhite, clBlack},
        {"white, red text (search failed)", clWhite, 0x0000FF},
        {"white, green text (scripts pending)", clWhite, 0x008000},
        {"not exported", 12303359, clBlack},
        {"not zipped", 12902911, clBlack},
        {"not sent", 13565902, clBlack},
    };
    for (const Caso& c : casos)
        for (bool focado : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (focado ? ", focused" : ", not focused"));
            const DbGridCores cores = DBGrid_CoresDaCelula(QStringLiteral("Ano"), true, focado, false, c.fundo, c.fonte);
            // 4.5 is the floor asserted for every current-row pair of background and text, focused
            // or not.
            EXPECT_GE(DbGrid_Contraste(cores.fundo, cores.fonte), 4.5)
                << std::hex << cores.fonte << " on " << cores.fundo;
        }
    // The ends of the ratio's scale: black on white yields 21, and any colour on itself yields 1.
    EXPECT_DOUBLE_EQ(DbGrid_Contraste(clBlack, clWhite), 21.0);
    EXPECT_DOUBLE_EQ(DbGrid_Contraste(0x123456, 0x123456), 1.0);
}

// A grid over a real table: the painter shows the table's current row in the
// selection shade and leaves the check column white.
class DbGridPintorTest : public ::testing::Test {
protected:
    // lk_Checar is a one-character string field and Ano an integer; the three posted records
    // become view rows 0 to 2. The painter is told that row 2 is 12303359 and every other row
    // white, so each test can tell a plain coloured row from the current-row shade.
    void SetUp() override
    {
        tabela.addField(QStringLiteral("lk_Checar"), FieldType::String, 1);
        tabela.addField(QStringLiteral("Ano"), FieldType::Integer);
        tabela.open();
        for (int ano : {2023, 2024, 2025}) {
            tabela.append();
            tabela.fieldByName(QStringLiteral("Ano")).setValue(ano);
            tabela.post();
        }
        modelo.setColumns({{QStringLiteral("lk_Checar"), QStringLiteral(" "), 16}, {QStringLiteral("Ano"), {}, 60}});
        grade.setModel(&modelo);
        grade.verticalHeader()->hide();
        grade.resize(200, 150);
        // The painter must end up as the view's item delegate, which the first test checks.
        pintor = new TDbGridPintor(&grade, false);
        pintor->setCorFundo([](int row) { return row == 2 ? TColor(12303359) : clWhite; });
    }

    // Grabs the viewport as drawn and reads one pixel 3 px inside the cell's left edge at mid
    // height. The sample therefore shows what the painter filled, not a model value.
    QColor corNoCentro(int row, int column)
    {
        const QImage imagem = grade.viewport()->grab().toImage();
        const QRect celula = grade.visualRect(modelo.index(row, column));
        return imagem.pixelColor(celula.left() + 3, celula.center().y());
    }

    // Declaration order matters: fonte is built on tabela and modelo on fonte. Members are
    // constructed in this order and destroyed in reverse.
    MemTable tabela;
    DataSource fonte{&tabela};
    MemTableModel modelo{&fonte};
    QTableView grade;
    TDbGridPintor* pintor = nullptr;
};

TEST_F(DbGridPintorTest, CurrentRowShadedCheckColumnWhite)
{
    // setRecNo counts from 1, so record 2 is view row 1. Without focus the white current cell
    // takes the inactive selection colour, the tick column stays white, and row 2 keeps its plain
    // legend colour.
    tabela.setRecNo(2);
    EXPECT_EQ(grade.itemDelegate(), pintor);
    EXPECT_EQ(corNoCentro(0, 1), Qt::white);
    EXPECT_EQ(corNoCentro(1, 1), CorToQColor(CorSelInative_Fundo)) << "the grid has no focus";
    EXPECT_EQ(corNoCentro(1, 0), Qt::white);
    EXPECT_EQ(corNoCentro(2, 1), QColor(0xFF, 0xBB, 0xBB));

    // Moving to record 3 returns row 1 to white. Row 2, a non-white cell, is then darkened by 90
    // per channel whatever the focus.
    tabela.setRecNo(3);
    EXPECT_EQ(corNoCentro(1, 1), Qt::white);
    EXPECT_EQ(corNoCentro(2, 1), CorToQColor(CorEscurecer(12303359, 90)));
}

TEST_F(DbGridPintorTest, FocusedGridShowsTheDarkerBlueOnWhite)
{
    // hasFocus needs the window to be shown and activated. If the platform still refuses focus,
    // the test skips rather than fails.
    grade.show();
    QApplication::setActiveWindow(&grade);
    grade.setFocus();
    if (!grade.hasFocus())
        GTEST_SKIP() << "this platform gives no focus to the grid";
    tabela.setRecNo(1);
    EXPECT_EQ(corNoCentro(0, 1), CorToQColor(0x954A00));
    tabela.setRecNo(3);
    EXPECT_EQ(corNoCentro(2, 1), CorToQColor(CorEscurecer(12303359, 90)));
}

int main(int argc, char** argv)
{
    // Widgets, grabs and delegates need a QApplication before any test runs; InitGoogleTest then
    // removes its own flags from argv.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
