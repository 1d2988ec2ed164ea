/*
 * Draws the program's pictures at run time from built-in SVG text or resource SVG files, and also
 * supplies named colours and chained placement of controls. Each picture name indexes a Receita in
 * receitas. desenhar turns that recipe into an SVG document, through svgDaReceita for glyphs with
 * an optional badge or svgLadrilho for text tiles, or else opens a resource file. It renders the
 * result at the screen's pixel ratio and greys it, or pairs a normal and a greyed copy, as the
 * recipe's type asks. ImageDinamico keeps the results in QPixmapCache keyed by name and ratio, and
 * records in the global BibliotecaImagens how many glyphs the last picture has. The button helpers
 * split two-glyph strips into normal and disabled icons.
 */
#include "lib/widgets/uBibliotecaImagens.h"

#include "lib/bibliotecaFormsDialogs.h"
#include "lib/widgets/bibliotecaForms.h"

#include <QAbstractButton>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTableView>

#include <array>
#include <functional>

// ImageDinamico writes vBotaoNumGlyphs here on every valid request, so the value always describes
// the most recent picture asked for.
TBibliotecaImagens BibliotecaImagens;

// The pictures live in a static library: their resources must be asked for by name.
static void iniciarRecursos()
{
    // renderizarRecurso calls this before every read of a ":/" path, so resources are registered
    // before any picture file is opened.
    Q_INIT_RESOURCE(imagens);
}

namespace {

// ---- named colours ---------------------------------------------------------

struct CorNomeada {
    // Compared without regard to case in corNomeada.
    const char* nome;
    // Background colour handed out by BibliotecaImagens_CorDinamico.
    TColor cor;
    // Text colour handed out by BibliotecaImagens_CorDinamicoFont, paired with cor for the same
    // name.
    TColor fonte;
};

// Searched front to back, so if two entries shared a name the first would win.
constexpr CorNomeada coresNomeadas[] = {
    {"PedidoDeCompraPendente", 0x0000FF, clWindowText},
    {"PedidoDeCompraParcial", 0x008000, clWindowText},
    {"PedidoDeCompraAtendido", 0xFF0000, clWindowText},
    {"CampoObrigatorio", 0x5BFFFF, clWindowText},
    {"CampoNormal", clWindow, clWindowText},
    {"CampoConsulta", 0xFFF1CC, clBlack},
    {"Titulo", 0xAB713D, clWhite},
    {"TituloSel", 0x916033, clWhite},
};

// A linear, case-insensitive scan, so "titulo" finds "Titulo". Returns null for an unknown name,
// which the public getters turn into clBlack.
const CorNomeada* corNomeada(const QString& nome)
{
    for (const CorNomeada& c : coresNomeadas)
        if (nome.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// QColor::name gives the "#rrggbb" form that style sheets accept.
QString corCss(TColor cor)
{
    return CorToQColor(cor).name();
}

// ---- pictures ----------------------------------------------------------------
// Each picture is the project's own drawing: a glyph on a 32 x 32 grid in one
// colour, optionally with a small badge glyph at the lower right. {T} is a pale
// fill of the glyph's colour, {C} the colour itself.

enum class Glifo {
    // Nenhum draws nothing; it marks a recipe with no glyph or a glyph with no badge.
    Nenhum, Mais, Lapis, Lixeira, Disquete, Cancelar, Lupa, Pontos, Impressora, Sair, Lista, Caixas, Calendario,
    Visto, Xis, Funil, Moedas, Carrinho, Devolver, Porcento, Documento, DocLinhas, DocNFe, DocXml, DocCsv, DocPdf,
    Copias, Caminhao, Atualizar, Bandeira, Baixar, Enviar, Moeda, Pessoa, Caixa, Monitor, Info, Engrenagem, Chave,
    Cadeado, Planilha, Qr, Teclado, Balao, Envelope, Cruz, Telefone, Pasta, CodigoBarras, Cartao, Estrela, Presente,
    Alfinete, Prancheta, Chip, Etiqueta, Aviso, Erro, Boleto, Proibido,
};

// Each fragment uses the 32-unit viewBox that svgDaReceita wraps around it. Elements without their
// own stroke or fill inherit the outline-only defaults of the enclosing group, and the {T} and {C}
// placeholders are filled in by glifoSvg.
const char* desenho(Glifo g)
{
    switch (g) {
    case Glifo::Nenhum: return "";
    case Glifo::Mais: return R"(<path d="M16 6v20M6 16h20" stroke-width="4.5"/>)";
    case Glifo::Lapis: return R"(<path d="M6 26l1.5-6.5L21 6l5 5L12.5 24.5z" {T}/><path d="M18 9l5 5M7.5 19.5l5 5"/>)";
    case Glifo::Lixeira: return R"(<path d="M9 9l1.5 17h11L23 9z" {T}/><path d="M6 9h20M13 9V5.5h6V9M14 13v9M18 13v9"/>)";
    case Glifo::Disquete: return R"(<path d="M5 5h17l5 5v17H5z" {T}/><path d="M10 5v7h11V5M9.5 27v-9h13v9"/><path d="M17 7v3" stroke-width="2"/>)";
    case Glifo::Cancelar: return R"(<circle cx="16" cy="16" r="11.5" {T}/><path d="M11.5 11.5l9 9M20.5 11.5l-9 9" stroke-width="3"/>)";
    case Glifo::Lupa: return R"(<circle cx="13" cy="13" r="8.5" {T}/><path d="M19.5 19.5l7.5 7.5" stroke-width="4.5"/>)";
    // A group with fill="{C}" and stroke="none" draws solid dots in the glyph colour, overriding
    // the enclosing group's outline-only defaults.
    case Glifo::Pontos: return R"(<g fill="{C}" stroke="none"><circle cx="7" cy="16" r="3"/><circle cx="16" cy="16" r="3"/><circle cx="25" cy="16" r="3"/></g>)";
    case Glifo::Impressora: return R"(<path d="M9 12V4.5h14V12"/><rect x="3.5" y="12" width="25" height="10.5" rx="2" {T}/><path d="M9 18h14v9.5H9z" fill="#fff"/><path d="M12 22h8M12 25h5" stroke-width="1.6"/>)";
    case Glifo::Sair: return R"(<path d="M18 5H6.5v22H18" {T}/><path d="M13 16h14M22 10.5l5.5 5.5-5.5 5.5" stroke-width="3"/>)";
    case Glifo::Lista: return R"(<path d="M12.5 8h14M12.5 16h14M12.5 24h14"/><g fill="{C}" stroke="none"><circle cx="6" cy="8" r="2.3"/><circle cx="6" cy="16" r="2.3"/><circle cx="6" cy="24" r="2.3"/></g>)";
    case Glifo::Caixas: return R"(<rect x="4" y="16" width="11" height="11" rx="1" {T}/><rect x="17" y="16" width="11" height="11" rx="1" {T}/><rect x="10.5" y="4" width="11" height="11" rx="1" {T}/>)";
    case Glifo::Calendario: return R"(<rect x="4.5" y="6.5" width="23" height="21" rx="2.5" {T}/><path d="M4.5 13h23M10.5 3.5v6M21.5 3.5v6"/><path d="M9.5 18h3M14.5 18h3M19.5 18h3M9.5 22.5h3M14.5 22.5h3" stroke-width="2.2"/>)";
    case Glifo::Visto: return R"(<path d="M5.5 17l6.5 6.5L27 8.5" stroke-width="4.5"/>)";
    case Glifo::Xis: return R"(<path d="M8 8l16 16M24 8L8 24" stroke-width="4.5"/>)";
    case Glifo::Funil: return R"(<path d="M4.5 5.5h23l-9 11v8.5l-5 3V16.5z" {T}/>)";
    case Glifo::Moedas: return R"(<ellipse cx="16" cy="8" rx="10" ry="3.8" {T}/><path d="M6 8v5.5c0 2.1 4.5 3.8 10 3.8s10-1.7 10-3.8V8M6 13.5V19c0 2.1 4.5 3.8 10 3.8S26 21.1 26 19v-5.5M6 19v5c0 2.1 4.5 3.8 10 3.8s10-1.7 10-3.8v-5"/>)";
    case Glifo::Carrinho: return R"(<path d="M3 5h4l3.2 14.5h14.3L28 9H8.3" {T}/><g fill="{C}" stroke="none"><circle cx="12" cy="25" r="2.5"/><circle cx="23" cy="25" r="2.5"/></g>)";
    case Glifo::Devolver: return R"(<path d="M12 7l-6.5 6.5L12 20" stroke-width="3"/><path d="M6 13.5h12.5a7 7 0 0 1 0 14H13" stroke-width="3"/>)";
    case Glifo::Porcento: return R"(<path d="M25 7L7 25" stroke-width="3"/><circle cx="9.5" cy="9.5" r="4" {T}/><circle cx="22.5" cy="22.5" r="4" {T}/>)";
    case Glifo::Documento: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/>)";
    case Glifo::DocLinhas: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/><path d="M11 15h10M11 19.5h10M11 24h6" stroke-width="2"/>)";
    // The text is filled in the glyph colour with no stroke and is centred on x = 16.2 by
    // text-anchor="middle".
    case Glifo::DocNFe: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/><text x="16.2" y="22" font-family="DejaVu Sans" font-weight="bold" font-size="7.2" text-anchor="middle" fill="{C}" stroke="none">NFe</text>)";
    case Glifo::DocXml: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/><path d="M13 15.5l-3 3.5 3 3.5M19.5 15.5l3 3.5-3 3.5M17.5 14.5l-2.5 9" stroke-width="1.9"/>)";
    case Glifo::DocCsv: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/><text x="16.2" y="22" font-family="DejaVu Sans" font-weight="bold" font-size="7.2" text-anchor="middle" fill="{C}" stroke="none">CSV</text>)";
    case Glifo::DocPdf: return R"(<path d="M7 3.5h12l6.5 6.5v18.5H7z" {T}/><path d="M19 3.5V10h6.5"/><text x="16.2" y="22" font-family="DejaVu Sans" font-weight="bold" font-size="7.2" text-anchor="middle" fill="{C}" stroke="none">PDF</text>)";
    case Glifo::Copias: return R"(<path d="M11 3.5h10l5.5 5.5v15H11z" {T}/><path d="M6 9v19.5h15"/>)";
    case Glifo::Caminhao: return R"(<path d="M2.5 8.5h17v13h-17z" {T}/><path d="M19.5 12.5h6l4 5v4h-10"/><g fill="#fff"><circle cx="8.5" cy="23.5" r="3"/><circle cx="24" cy="23.5" r="3"/></g>)";
    case Glifo::Atualizar: return R"(<path d="M26 13A10.5 10.5 0 0 0 7.5 9.5" stroke-width="3.2"/><path d="M6.5 3.5v6.5H13" stroke-width="3.2"/><path d="M6 19a10.5 10.5 0 0 0 18.5 3.5" stroke-width="3.2"/><path d="M25.5 28.5V22H19" stroke-width="3.2"/>)";
    case Glifo::Bandeira: return R"(<path d="M8 28.5v-25" stroke-width="3"/><path d="M8 5h17l-4.5 5.5L25 16H8" {T}/>)";
    case Glifo::Baixar: return R"(<path d="M5 20v6.5h22V20"/><path d="M16 4v15.5M9.5 13l6.5 6.5 6.5-6.5" stroke-width="3.2"/>)";
    case Glifo::Enviar: return R"(<path d="M5 20v6.5h22V20"/><path d="M16 19.5V4M9.5 10.5L16 4l6.5 6.5" stroke-width="3.2"/>)";
    case Glifo::Moeda: return R"(<circle cx="16" cy="16" r="12" {T}/><path d="M20.5 11.5c-.8-1.4-2.6-2.2-4.6-2.2-2.6 0-4.3 1.3-4.3 3.1 0 4.2 9.2 2.4 9.2 6.9 0 1.9-1.9 3.3-4.6 3.3-2.2 0-4-.9-4.8-2.4M16 6.5v19" stroke-width="2.2"/>)";
    case Glifo::Pessoa: return R"(<circle cx="16" cy="10" r="5.5" {T}/><path d="M5 28c0-6.2 4.9-10.2 11-10.2S27 21.8 27 28" {T}/>)";
    case Glifo::Caixa: return R"(<path d="M16 3.5l11.5 5.2v14L16 28.5 4.5 22.7v-14z" {T}/><path d="M4.5 8.7L16 14l11.5-5.3M16 14v14.5"/>)";
    case Glifo::Monitor: return R"(<rect x="3.5" y="4.5" width="25" height="16.5" rx="2" {T}/><path d="M11 27.5h10M16 21v6.5"/>)";
    case Glifo::Info: return R"(<circle cx="16" cy="16" r="12" {T}/><path d="M16 14v9" stroke-width="3.5"/><circle cx="16" cy="9.5" r="2.2" fill="{C}" stroke="none"/>)";
    case Glifo::Engrenagem: return R"(<path d="M16 2.5v5M16 24.5v5M2.5 16h5M24.5 16h5M6.5 6.5l3.5 3.5M22 22l3.5 3.5M6.5 25.5L10 22M22 10l3.5-3.5" stroke-width="4.2"/><circle cx="16" cy="16" r="8.5" {T}/><circle cx="16" cy="16" r="3.2" fill="#fff"/>)";
    case Glifo::Chave: return R"(<circle cx="10" cy="16" r="6.5" {T}/><circle cx="9" cy="16" r="1.8" fill="{C}" stroke="none"/><path d="M16.5 16H28.5M24 16v5M28 16v4" stroke-width="3"/>)";
    case Glifo::Cadeado: return R"(<rect x="5.5" y="13.5" width="21" height="15" rx="2.5" {T}/><path d="M10 13.5V10a6 6 0 0 1 12 0v3.5" stroke-width="3"/><path d="M16 19.5v4" stroke-width="3"/>)";
    case Glifo::Planilha: return R"(<rect x="4" y="4.5" width="24" height="23" rx="2" {T}/><path d="M4 11.5h24M4 19h24M12.5 4.5v23M20.5 4.5v23" stroke-width="1.8"/>)";
    case Glifo::Qr: return R"(<path d="M4.5 4.5h9v9h-9zM18.5 4.5h9v9h-9zM4.5 18.5h9v9h-9z" {T}/><g fill="{C}" stroke="none"><rect x="7.5" y="7.5" width="3" height="3"/><rect x="21.5" y="7.5" width="3" height="3"/><rect x="7.5" y="21.5" width="3" height="3"/><rect x="18" y="18" width="4" height="4"/><rect x="24" y="24" width="4" height="4"/><rect x="24" y="18" width="4" height="2.5"/><rect x="18" y="25" width="3" height="3"/></g>)";
    case Glifo::Teclado: return R"(<rect x="7" y="2.5" width="18" height="27" rx="3" {T}/><rect x="10" y="5.5" width="12" height="6" rx="1" fill="#fff"/><g fill="{C}" stroke="none"><circle cx="11.5" cy="16" r="1.6"/><circle cx="16" cy="16" r="1.6"/><circle cx="20.5" cy="16" r="1.6"/><circle cx="11.5" cy="20.5" r="1.6"/><circle cx="16" cy="20.5" r="1.6"/><circle cx="20.5" cy="20.5" r="1.6"/><circle cx="11.5" cy="25" r="1.6"/><circle cx="16" cy="25" r="1.6"/><circle cx="20.5" cy="25" r="1.6"/></g>)";
    case Glifo::Balao: return R"(<path d="M16 4.5c6.6 0 12 4.4 12 9.8S22.6 24 16 24c-1.4 0-2.7-.2-3.9-.5L5 27.5l2-5.5C5 20.3 4 17.9 4 14.3 4 8.9 9.4 4.5 16 4.5z" {T}/><path d="M11 14.5h10" stroke-width="2"/>)";
    case Glifo::Envelope: return R"(<rect x="3" y="6.5" width="26" height="19" rx="2" {T}/><path d="M4 8l12 9.5L28 8"/>)";
    case Glifo::Cruz: return R"(<path d="M12 4h8v8h8v8h-8v8h-8v-8H4v-8h8z" {T}/>)";
    case Glifo::Telefone: return R"(<path d="M8.5 3.5l5 1.2 1.8 6-3.2 2.2c1.6 3.2 4 5.6 7.2 7.2l2.2-3.2 6 1.8 1.2 5c-1 1.9-2.7 3-4.9 3C13.5 26.7 5.3 18.5 5.5 8.4c0-2.2 1.1-3.9 3-4.9z" {T}/>)";
    case Glifo::Pasta: return R"(<path d="M3.5 7h9l3 3h11v4.5"/><path d="M3.5 7v19h20.5l5-11.5H8.5L3.5 26" {T}/>)";
    case Glifo::CodigoBarras: return R"(<path d="M5 6v20M10.5 6v20M15 6v20M20.5 6v20M25.5 6v20" stroke-width="1.5"/><path d="M7.5 6v20M13 6v20M18 6v20M23.5 6v20" stroke-width="3"/>)";
    case Glifo::Cartao: return R"(<rect x="3" y="6.5" width="26" height="19" rx="3" {T}/><path d="M3 12h26" stroke-width="3.5"/><path d="M7.5 20.5h7"/>)";
    case Glifo::Estrela: return R"(<path d="M16 3.5l3.7 7.6 8.3 1.2-6 5.9 1.4 8.3L16 22.6l-7.4 3.9L10 18.2l-6-5.9 8.3-1.2z" {T}/>)";
    case Glifo::Presente: return R"(<rect x="5.5" y="13" width="21" height="15" rx="1" {T}/><path d="M3.5 8.5h25V13h-25zM16 8.5v19.5"/><path d="M16 8.5c-2-4.3-7.5-5-7.5-2S13.5 8.5 16 8.5c2.5 0 7.5.5 7.5-2.5S18 4.2 16 8.5"/>)";
    case Glifo::Alfinete: return R"(<path d="M16 29s-9.5-9-9.5-16.5a9.5 9.5 0 0 1 19 0C25.5 20 16 29 16 29z" {T}/><circle cx="16" cy="12.5" r="3.5"/>)";
    case Glifo::Prancheta: return R"(<rect x="6" y="5" width="20" height="23.5" rx="2" {T}/><path d="M12 3h8v5h-8z" fill="#fff"/><path d="M10.5 14h11M10.5 19h11M10.5 24h7" stroke-width="2"/>)";
    case Glifo::Chip: return R"(<rect x="8" y="8" width="16" height="16" rx="2" {T}/><path d="M12 3.5v4.5M16 3.5v4.5M20 3.5v4.5M12 24v4.5M16 24v4.5M20 24v4.5M3.5 12H8M3.5 16H8M3.5 20H8M24 12h4.5M24 16h4.5M24 20h4.5" stroke-width="2"/>)";
    case Glifo::Etiqueta: return R"(<path d="M4 4.5h11.5l13 13L18 28 5 15z" {T}/><circle cx="10.5" cy="10.5" r="2.3"/>)";
    // SVG paints in document order, so the white strokes and dot land on top of the solid triangle
    // drawn first.
    case Glifo::Aviso: return R"(<path d="M16 3.5L29 27.5H3z" fill="{C}"/><path d="M16 12v7.5" stroke="#fff" stroke-width="3.2"/><circle cx="16" cy="23.5" r="1.9" fill="#fff" stroke="none"/>)";
    case Glifo::Erro: return R"(<circle cx="16" cy="16" r="12.5" fill="{C}"/><path d="M11 11l10 10M21 11L11 21" stroke="#fff" stroke-width="3.5"/>)";
    case Glifo::Boleto: return R"(<rect x="3" y="6.5" width="26" height="19" rx="1.5" {T}/><path d="M7 10.5v11M12 10.5v11M16.5 10.5v11M21.5 10.5v11M25 10.5v11" stroke-width="1.4"/><path d="M9.5 10.5v11M14 10.5v11M19 10.5v11" stroke-width="2.6"/>)";
    case Glifo::Proibido: return R"(<circle cx="16" cy="16" r="11.5" {T}/><path d="M8 8l16 16" stroke-width="3.2"/>)";
    }
    // Reached only by a value outside the enumeration; it gives an empty drawing.
    return "";
}

namespace cor {
// Inserted literally into SVG stroke and fill attributes, so each must be a colour string that SVG
// understands.
constexpr const char* azul = "#1f5fa8";
constexpr const char* marinho = "#135995";
constexpr const char* verde = "#2e7d32";
constexpr const char* vermelho = "#c62828";
constexpr const char* ambar = "#d98c00";
constexpr const char* roxo = "#6a4bb0";
constexpr const char* petroleo = "#00838f";
constexpr const char* marrom = "#8d5a3b";
constexpr const char* grafite = "#3c4450";
constexpr const char* laranja = "#e65100";
} // namespace cor

// desenhar has one case per value; only DoisGlifos gives a picture two icons wide.
enum class Tipo {
    Glifo, // one glyph
    Inativo, // the glyph greyed
    DoisGlifos, // normal and greyed side by side
    Barra, // the bar picture
    BarraMenu,
    Logotipo,
    MarcaDagua,
    Ladrilho, // a tile with a short text (banks, card terminals)
};

// Defaults: grafite outline, no badge, green badge colour and no text. A Ladrilho recipe uses cor
// as the tile's background and texto as its label, and ignores the glyph fields.
struct Receita {
    TNomeImagem nome;
    Tipo tipo;
    Glifo glifo = Glifo::Nenhum;
    const char* cor = cor::grafite;
    Glifo selo = Glifo::Nenhum;
    const char* corSelo = cor::verde;
    const char* texto = nullptr;
};

using N = TNomeImagem;
using T = Tipo;
using G = Glifo;

// In the enumeration's order; checked at compile time below.
constexpr Receita receitas[] = {
    {N::NOVO, T::Glifo, G::Mais, cor::verde},
    {N::ALTERAR, T::Glifo, G::Lapis, cor::azul},
    {N::AlterarInativo, T::Inativo, G::Lapis, cor::azul},
    {N::EXCLUIR, T::Glifo, G::Lixeira, cor::vermelho},
    {N::ExcluirInativo, T::Inativo, G::Lixeira, cor::vermelho},
    {N::SALVAR, T::Glifo, G::Disquete, cor::marinho},
    {N::SalvarInativo, T::Inativo, G::Disquete, cor::marinho},
    {N::CANCELAR, T::Glifo, G::Cancelar, cor::vermelho},
    {N::PESQUISAR, T::Glifo, G::Lupa, cor::marinho},
    {N::PesquisarLupa, T::Glifo, G::Lupa, cor::azul},
    {N::Pesquisar3Pont, T::Glifo, G::Pontos, cor::grafite},
    {N::Pesquisar3PontPAtivo, T::Glifo, G::Pontos, cor::azul},
    {N::Pesquisar3PontPInativo, T::Inativo, G::Pontos, cor::azul},
    {N::IMPRIMIR, T::Glifo, G::Impressora, cor::grafite},
    {N::ImprimirInativo, T::Inativo, G::Impressora, cor::grafite},
    {N::ImprimirVerificar, T::Glifo, G::Impressora, cor::grafite, G::Lupa, cor::azul},
    {N::ImprimirConfig, T::Glifo, G::Impressora, cor::grafite, G::Engrenagem, cor::marinho},
    {N::SAIR, T::DoisGlifos, G::Sair, cor::vermelho},
    {N::ITENS, T::Glifo, G::Lista, cor::azul},
    {N::Lote, T::Glifo, G::Caixas, cor::marrom},
    {N::LoteInativo, T::Inativo, G::Caixas, cor::marrom},
    {N::MarcarAulaAtivo, T::Glifo, G::Calendario, cor::azul, G::Visto, cor::verde},
    {N::MarcarAulaInativo, T::Inativo, G::Calendario, cor::azul, G::Visto, cor::verde},
    {N::REL_OK, T::Glifo, G::Visto, cor::verde},
    {N::REL_CANCELAR, T::DoisGlifos, G::Xis, cor::vermelho},
    {N::FiltroConsAdd, T::DoisGlifos, G::Funil, cor::azul, G::Mais, cor::verde},
    {N::FiltroConsLimpar, T::DoisGlifos, G::Funil, cor::azul, G::Xis, cor::vermelho},
    {N::PARCELA, T::Glifo, G::Moedas, cor::ambar},
    {N::FECHAR_VENDA, T::Glifo, G::Carrinho, cor::verde, G::Visto, cor::verde},
    {N::FECHAR_DEVOLUCAO, T::Glifo, G::Carrinho, cor::laranja, G::Devolver, cor::laranja},
    {N::FECHAR_VENDA_CANC_ITEM, T::Glifo, G::Carrinho, cor::grafite, G::Xis, cor::vermelho},
    {N::DescontoPercParaValor, T::Glifo, G::Porcento, cor::roxo, G::Moeda, cor::ambar},
    {N::DescontoPercParaValorInativo, T::Inativo, G::Porcento, cor::roxo, G::Moeda, cor::ambar},
    {N::DescontoPercParaValor2, T::DoisGlifos, G::Porcento, cor::roxo, G::Moeda, cor::ambar},
    {N::GERAPEDIDO, T::Glifo, G::Prancheta, cor::azul, G::Mais, cor::verde},
    {N::REPLICARPEDIDO, T::Glifo, G::Copias, cor::azul},
    {N::Transporte, T::Glifo, G::Caminhao, cor::marrom},
    {N::NF, T::Glifo, G::DocLinhas, cor::marinho},
    {N::NFe, T::Glifo, G::DocNFe, cor::petroleo},
    {N::NFeInativo, T::Inativo, G::DocNFe, cor::petroleo},
    {N::NFe_CartaCorrecao, T::Glifo, G::DocNFe, cor::petroleo, G::Lapis, cor::azul},
    {N::NFe_InutilizarNumero, T::Glifo, G::DocNFe, cor::petroleo, G::Proibido, cor::vermelho},
    {N::NFe_Descartar, T::Glifo, G::DocNFe, cor::petroleo, G::Lixeira, cor::vermelho},
    {N::NFe_DescartarInativo, T::Inativo, G::DocNFe, cor::petroleo, G::Lixeira, cor::vermelho},
    {N::NFe_Resolver, T::Glifo, G::DocNFe, cor::petroleo, G::Visto, cor::verde},
    {N::Atualizar, T::Glifo, G::Atualizar, cor::verde},
    {N::Sat_Atualizar, T::Glifo, G::Chip, cor::petroleo, G::Atualizar, cor::verde},
    {N::MDFeEncerramento, T::Glifo, G::Bandeira, cor::marinho},
    {N::XmlImport, T::Glifo, G::DocXml, cor::laranja, G::Baixar, cor::azul},
    {N::XmlImportInativo, T::Inativo, G::DocXml, cor::laranja, G::Baixar, cor::azul},
    {N::XmlDownload, T::Glifo, G::DocXml, cor::laranja, G::Baixar, cor::verde},
    {N::XmlDownloadInativo, T::Inativo, G::DocXml, cor::laranja, G::Baixar, cor::verde},
    {N::CONSULTARCONTAS, T::Glifo, G::Moedas, cor::ambar, G::Lupa, cor::azul},
    {N::CUSTO, T::Glifo, G::Moeda, cor::ambar},
    {N::PAGA01_PAGAR, T::Glifo, G::Moeda, cor::vermelho, G::Enviar, cor::vermelho},
    {N::Paga01_PagarInativo, T::Inativo, G::Moeda, cor::vermelho, G::Enviar, cor::vermelho},
    {N::Rece01_Receber, T::Glifo, G::Moeda, cor::verde, G::Baixar, cor::verde},
    {N::Rece01_ReceberInativo, T::Inativo, G::Moeda, cor::verde, G::Baixar, cor::verde},
    {N::ITEM_ADICIONAR, T::Glifo, G::Lista, cor::azul, G::Mais, cor::verde},
    {N::Item_AdicionarInativo, T::Inativo, G::Lista, cor::azul, G::Mais, cor::verde},
    {N::ITEM_EXCLUIR, T::Glifo, G::Lista, cor::azul, G::Xis, cor::vermelho},
    {N::ITEM_GRAVAR, T::Glifo, G::Lista, cor::azul, G::Disquete, cor::marinho},
    {N::ITEM_CANCELAR, T::Glifo, G::Lista, cor::azul, G::Cancelar, cor::vermelho},
    {N::ITEM_DEVOLVER, T::DoisGlifos, G::Lista, cor::azul, G::Devolver, cor::laranja},
    {N::ITEM_ETIQUETA, T::DoisGlifos, G::Etiqueta, cor::ambar},
    {N::ITEM_CARREGAPEDIDO, T::DoisGlifos, G::Prancheta, cor::azul, G::Baixar, cor::verde},
    {N::PNL_BARRAMENU, T::BarraMenu},
    {N::LOGOTIPO, T::Logotipo},
    {N::LOGOTIPO_MARCADAGUA, T::MarcaDagua},
    {N::MARCADOR_V, T::Glifo, G::Visto, cor::verde},
    {N::btErro, T::Glifo, G::Erro, cor::vermelho},
    {N::btErroInativo, T::Inativo, G::Erro, cor::vermelho},
    {N::btAdvertencia, T::Glifo, G::Aviso, cor::ambar},
    {N::btAvertenciaInativo, T::Inativo, G::Aviso, cor::ambar},
    {N::btAlteraData, T::Glifo, G::Calendario, cor::azul, G::Lapis, cor::azul},
    {N::btAlteraDataInativo, T::Inativo, G::Calendario, cor::azul, G::Lapis, cor::azul},
    {N::MENU_CLIENTES, T::Glifo, G::Pessoa, cor::azul},
    {N::MENU_PRODUTOS, T::Glifo, G::Caixa, cor::marrom},
    {N::MENU_FRENTECAIXA, T::Glifo, G::Monitor, cor::petroleo, G::Carrinho, cor::verde},
    {N::MENU_PEDIDOVENDA, T::Glifo, G::Prancheta, cor::azul},
    {N::MENU_CONSULTAPRODUTO, T::Glifo, G::Caixa, cor::marrom, G::Lupa, cor::azul},
    {N::MENU_ConsultaProdutoInativo, T::Inativo, G::Caixa, cor::marrom, G::Lupa, cor::azul},
    {N::MENU_CALENDARIO, T::Glifo, G::Calendario, cor::vermelho},
    {N::MENU_SOBRE, T::Glifo, G::Info, cor::azul},
    {N::BtnParametroSistema, T::DoisGlifos, G::Engrenagem, cor::marinho},
    {N::PNL_BARRA, T::Barra},
    {N::CHAVE_SENHA, T::Glifo, G::Chave, cor::ambar},
    {N::LoginSenhaInt, T::Glifo, G::Cadeado, cor::marinho},
    {N::EXCEL, T::Glifo, G::Planilha, cor::verde},
    {N::ArqCSV, T::Glifo, G::DocCsv, cor::verde},
    {N::QrCode, T::Glifo, G::Qr, cor::grafite},
    {N::PinPad, T::Glifo, G::Teclado, cor::grafite},
    {N::Upload, T::Glifo, G::Enviar, cor::azul},
    {N::UploadInativo, T::Inativo, G::Enviar, cor::azul},
    {N::Download, T::Glifo, G::Baixar, cor::azul},
    {N::DownloadInativo, T::Inativo, G::Baixar, cor::azul},
    {N::WhatsApp, T::Glifo, G::Balao, cor::verde},
    {N::WhatsAppInativo, T::Inativo, G::Balao, cor::verde},
    {N::EMail, T::Glifo, G::Envelope, cor::marinho},
    {N::EMailInativo, T::Inativo, G::Envelope, cor::marinho},
    {N::EMail_P, T::Glifo, G::Envelope, cor::azul, G::Enviar, cor::verde},
    {N::Pdf, T::Glifo, G::DocPdf, cor::vermelho},
    {N::FarmaciaImg, T::Glifo, G::Cruz, cor::verde},
    {N::TelefoneImg, T::DoisGlifos, G::Telefone, cor::marinho},
    {N::ABRIR_ARQUIVO, T::Glifo, G::Pasta, cor::ambar},
    {N::ArquivoGravar, T::Glifo, G::DocLinhas, cor::marinho, G::Disquete, cor::marinho},
    {N::LogGravar, T::Glifo, G::DocLinhas, cor::grafite, G::Disquete, cor::marinho},
    {N::CodBarra, T::Glifo, G::CodigoBarras, cor::grafite},
    {N::CodBarraInativo, T::Inativo, G::CodigoBarras, cor::grafite},
    {N::C_PESSOA, T::Glifo, G::Pessoa, cor::marinho},
    {N::C_PessoaInativo, T::Inativo, G::Pessoa, cor::marinho},
    {N::C_FIDELIDADE, T::Glifo, G::Estrela, cor::ambar},
    {N::GiverConsultarSaldo, T::Glifo, G::Presente, cor::roxo, G::Lupa, cor::azul},
    {N::CEP, T::Glifo, G::Alfinete, cor::vermelho},
    {N::CartaoConcilia, T::Glifo, G::Cartao, cor::azul, G::Visto, cor::verde},
    {N::CartaoConciliaInativo, T::Inativo, G::Cartao, cor::azul, G::Visto, cor::verde},
    {N::TefLogoStone, T::Ladrilho, G::Nenhum, "#2f6f4f", G::Nenhum, cor::verde, "TEF\nST"},
    {N::TefLogoSiCredi, T::Ladrilho, G::Nenhum, "#4f7a2a", G::Nenhum, cor::verde, "TEF\nSC"},
    {N::TefLogoSiPag, T::Ladrilho, G::Nenhum, "#3a5f8f", G::Nenhum, cor::verde, "TEF\nSP"},
    {N::TefLogoCielo, T::Ladrilho, G::Nenhum, "#2b6c8a", G::Nenhum, cor::verde, "TEF\nCI"},
    {N::TefLogoRede, T::Ladrilho, G::Nenhum, "#8a4b2b", G::Nenhum, cor::verde, "TEF\nRD"},
    {N::GerarBoleto, T::Glifo, G::Boleto, cor::grafite, G::Mais, cor::verde},
    {N::BaixarBoletoAutomatico, T::Glifo, G::Boleto, cor::grafite, G::Baixar, cor::azul},
    {N::Boleto, T::Glifo, G::Boleto, cor::grafite},
    {N::Banco001, T::Ladrilho, G::Nenhum, "#35557a", G::Nenhum, cor::verde, "001"},
    {N::Banco004, T::Ladrilho, G::Nenhum, "#5a4a7a", G::Nenhum, cor::verde, "004"},
    {N::Banco033, T::Ladrilho, G::Nenhum, "#7a3a3a", G::Nenhum, cor::verde, "033"},
    {N::Banco070, T::Ladrilho, G::Nenhum, "#3a6a5a", G::Nenhum, cor::verde, "070"},
    {N::Banco077, T::Ladrilho, G::Nenhum, "#6a5a2a", G::Nenhum, cor::verde, "077"},
    {N::Banco104, T::Ladrilho, G::Nenhum, "#2a5a8a", G::Nenhum, cor::verde, "104"},
    {N::Banco237, T::Ladrilho, G::Nenhum, "#8a3a5a", G::Nenhum, cor::verde, "237"},
    {N::Banco341, T::Ladrilho, G::Nenhum, "#7a5a2a", G::Nenhum, cor::verde, "341"},
    {N::Banco399, T::Ladrilho, G::Nenhum, "#4a4a4a", G::Nenhum, cor::verde, "399"},
    {N::Banco422, T::Ladrilho, G::Nenhum, "#2a6a7a", G::Nenhum, cor::verde, "422"},
    {N::Banco748, T::Ladrilho, G::Nenhum, "#4a6a2a", G::Nenhum, cor::verde, "748"},
    {N::BancoCL, T::Ladrilho, G::Nenhum, "#5a5a6a", G::Nenhum, cor::verde, "CL"},
};

// Proves at compile time that there is one recipe per picture name and that each sits at its
// name's index, so receitas[int(nome)] is always the recipe for nome. A name added to the
// enumeration without a recipe in the same position stops the build.
constexpr bool receitasEmOrdem()
{
    if (std::size(receitas) != std::size_t(QtNomeImagem))
        return false;
    for (std::size_t i = 0; i < std::size(receitas); ++i)
        if (int(receitas[i].nome) != int(i))
            return false;
    return true;
}
static_assert(receitasEmOrdem(), "one recipe per picture, in the enumeration's order");

// Stringizes each name handed out by PELSTROM_NOMES_IMAGEM. NomeImagemTexto indexes the resulting
// array by the enumeration value, so the list must expand in the enumeration's order.
#define PELSTROM_TEXTO_IMAGEM(nome) #nome,
constexpr const char* nomesImagem[] = {PELSTROM_NOMES_IMAGEM(PELSTROM_TEXTO_IMAGEM)};
#undef PELSTROM_TEXTO_IMAGEM

// Logical side in pixels of glyph and tile pictures; it matches the 32-unit viewBox, so one SVG
// unit becomes one logical pixel.
constexpr int ladoGlifo = 32;

// {T} is replaced first because its replacement itself contains {C}, which the second replace then
// fills. With the green colour, {T} becomes fill="#2e7d32" fill-opacity=".18".
QString glifoSvg(Glifo g, const char* corGlifo)
{
    QString s = QString::fromLatin1(desenho(g));
    s.replace(QLatin1String("{T}"), QLatin1String(R"(fill="{C}" fill-opacity=".18")"));
    s.replace(QLatin1String("{C}"), QLatin1String(corGlifo));
    return s;
}

// The outer group gives every element of the glyph the recipe's colour as a 2.4-unit stroke with
// round caps and joins. The badge is drawn after the main glyph, so it sits on top of it.
QByteArray svgDaReceita(const Receita& r)
{
    QString corpo = QStringLiteral(R"(<g fill="none" stroke="%1" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round">%2</g>)")
                        .arg(QLatin1String(r.cor), glifoSvg(r.glifo, r.cor));
    // The badge glyph is scaled by 0.43 and shifted by 17.1, so its centre (16,16) lands at 17.1 +
    // 6.88, about 24, the centre of the white circle. Its stroke of 4.6 units shows as about 2.
    if (r.selo != Glifo::Nenhum) {
        corpo += QStringLiteral(R"(<circle cx="24" cy="24" r="7.5" fill="#fff" stroke="%1" stroke-width="1"/>)"
                                R"svg(<g transform="translate(17.1 17.1) scale(0.43)" fill="none" stroke="%1" stroke-width="4.6" stroke-linecap="round" stroke-linejoin="round">%2</g>)svg")
                     .arg(QLatin1String(r.corSelo), glifoSvg(r.selo, r.corSelo));
    }
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">%1</svg>)")
        .arg(corpo)
        .toUtf8();
}

// Text tiles: a rounded square in the recipe's colour, a faint white upper half, and white bold
// centred text.
QByteArray svgLadrilho(const Receita& r)
{
    // Only the first two lines are used; any further lines are ignored.
    const QStringList linhas = QString::fromLatin1(r.texto).split(QLatin1Char('\n'));
    QString texto;
    if (linhas.size() == 1) {
        // Longer single labels get a smaller font. "001" gets 11.5 with its baseline at 16 + 11.5
        // * 0.36 = 20.14, and "CL" gets 14 with its baseline at 21.04, which places the letters
        // roughly at mid-height.
        const double tamanho = linhas[0].size() > 2 ? 11.5 : 14;
        texto = QStringLiteral(R"(<text x="16" y="%1" font-size="%2">%3</text>)")
                    .arg(16 + tamanho * 0.36)
                    .arg(tamanho)
                    .arg(linhas[0]);
    } else {
        // Two-line labels put a small first line at the top and a larger second line at the
        // bottom.
        texto = QStringLiteral(R"(<text x="16" y="13.5" font-size="7.5">%1</text><text x="16" y="25" font-size="11">%2</text>)")
                    .arg(linhas[0], linhas[1]);
    }
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
                          R"(<rect x="1.5" y="1.5" width="29" height="29" rx="6" fill="%1"/>)"
                          R"(<rect x="1.5" y="1.5" width="29" height="14" rx="6" fill="#fff" fill-opacity=".12"/>)"
                          R"(<g font-family="DejaVu Sans" font-weight="bold" text-anchor="middle" fill="#fff">%2</g></svg>)")
        .arg(QLatin1String(r.cor), texto)
        .toUtf8();
}

// The application's device pixel ratio, or 1.0 when no QGuiApplication exists yet, so pictures can
// still be drawn before the application object is created.
qreal escalaDaTela()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The image is made in device pixels and then tagged with the ratio, so at ratio 2 a 32 by 32
// request gives 64 by 64 pixels that still report 32 by 32 logical. The requested opacity applies
// to everything the renderer paints.
QImage renderizar(QSvgRenderer& renderer, QSize tamanho, qreal opacidade = 1.0)
{
    const qreal escala = escalaDaTela();
    QImage imagem(tamanho * escala, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setOpacity(opacidade);
    renderer.render(&pintor, QRectF(QPointF(0, 0), QSizeF(imagem.size())));
    pintor.end();
    imagem.setDevicePixelRatio(escala);
    return imagem;
}

// Generated SVG is always square and drawn into a square, so the aspect mode makes no difference
// here.
QImage renderizarSvg(const QByteArray& svg, QSize tamanho, qreal opacidade = 1.0)
{
    QSvgRenderer renderer(svg);
    return renderizar(renderer, tamanho, opacidade);
}

// The resource is registered before the renderer is built because the renderer reads the file when
// it is constructed. IgnoreAspectRatio stretches the file to the requested size, for example 600
// by 60 for the bar, whatever the file's own proportions are.
QImage renderizarRecurso(const QString& arquivo, QSize tamanho, qreal opacidade = 1.0)
{
    iniciarRecursos();
    QSvgRenderer renderer(arquivo);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    return renderizar(renderer, tamanho, opacidade);
}

// The disabled look: grey, lighter and a little transparent.
QImage acinzentar(const QImage& origem)
{
    // Converting to non-premultiplied ARGB32 lets qGray read colour values that the alpha has not
    // scaled.
    QImage imagem = origem.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < imagem.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            // Grey runs from 110 for black to 230 for white, so a disabled picture never goes
            // darker or lighter than that band. Alpha drops to three quarters, so 255 becomes 191.
            const int cinza = 110 + qGray(linha[x]) * 120 / 255;
            linha[x] = qRgba(cinza, cinza, cinza, qAlpha(linha[x]) * 3 / 4);
        }
    }
    imagem.setDevicePixelRatio(origem.devicePixelRatio());
    return imagem;
}

// Both inputs share one size and ratio. At ratio 2, two 64-pixel images give a 128 by 64 strip,
// and the greyed copy starts at logical x 32, which is device pixel 64.
QImage ladoALado(const QImage& normal, const QImage& inativo)
{
    QImage imagem(QSize(normal.width() * 2, normal.height()), QImage::Format_ARGB32_Premultiplied);
    imagem.setDevicePixelRatio(normal.devicePixelRatio()); // before painting: positions are logical
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.drawImage(QPointF(0, 0), normal);
    pintor.drawImage(QPointF(normal.deviceIndependentSize().width(), 0), inativo);
    pintor.end();
    return imagem;
}

// Every picture kind goes through this switch, and the result is cached by ImageDinamico.
QImage desenhar(const Receita& r)
{
    const QSize icone(ladoGlifo, ladoGlifo);
    switch (r.tipo) {
    case Tipo::Glifo:
        return renderizarSvg(svgDaReceita(r), icone);
    case Tipo::Inativo:
        return acinzentar(renderizarSvg(svgDaReceita(r), icone));
    case Tipo::DoisGlifos: {
        // Rendered once; the greyed half is made from the same image, so the two halves always
        // match.
        const QImage normal = renderizarSvg(svgDaReceita(r), icone);
        return ladoALado(normal, acinzentar(normal));
    }
    case Tipo::Barra:
        // The bar and the menu bar share one file and differ only in height.
        return renderizarRecurso(QStringLiteral(":/pelstrom/imagens/pnl_barra.svg"), QSize(600, 60));
    case Tipo::BarraMenu:
        return renderizarRecurso(QStringLiteral(":/pelstrom/imagens/pnl_barra.svg"), QSize(600, 32));
    case Tipo::Logotipo:
        return renderizarRecurso(QStringLiteral(":/pelstrom/imagens/logotipo.svg"), QSize(128, 128));
    case Tipo::MarcaDagua:
        // The watermark is the same logo at 16 percent opacity.
        return renderizarRecurso(QStringLiteral(":/pelstrom/imagens/logotipo.svg"), QSize(128, 128), 0.16);
    case Tipo::Ladrilho:
        return renderizarSvg(svgLadrilho(r), icone);
    }
    // Reached only by a type value outside the enumeration; it gives a null image.
    return {};
}

QPixmap imagemEmCache(const QString& chave, const std::function<QImage()>& desenho)
{
    // The screen ratio is part of the key, so a change of ratio draws a new entry instead of
    // reusing one of the wrong pixel size; SALVAR at ratio 2 is stored as "pelstrom/SALVAR@2".
    const QString chaveCompleta = QStringLiteral("pelstrom/%1@%2").arg(chave).arg(escalaDaTela());
    QPixmap pixmap;
    // The drawing runs only on a miss. An entry evicted by QPixmapCache is simply drawn again on
    // the next request.
    if (!QPixmapCache::find(chaveCompleta, &pixmap)) {
        pixmap = QPixmap::fromImage(desenho());
        QPixmapCache::insert(chaveCompleta, pixmap);
    }
    return pixmap;
}

// Single-glyph and null pictures become the icon unchanged. Two-glyph strips are cut at half their
// width in device pixels, the ratio is set on each half explicitly, and the right half becomes the
// disabled look.
QIcon iconeDoBotao(TNomeImagem nome, const QPixmap& imagem)
{
    if (NomeImagemNumGlyphs(nome) == 1 || imagem.isNull())
        return QIcon(imagem);
    const qreal escala = imagem.devicePixelRatio();
    const int meia = imagem.width() / 2;
    QPixmap normal = imagem.copy(0, 0, meia, imagem.height());
    QPixmap inativo = imagem.copy(meia, 0, meia, imagem.height());
    normal.setDevicePixelRatio(escala);
    inativo.setDevicePixelRatio(escala);
    QIcon icone;
    icone.addPixmap(normal, QIcon::Normal);
    icone.addPixmap(inativo, QIcon::Disabled);
    return icone;
}

// A null button is ignored. The picture comes through ImageDinamico, so it is cached and also
// updates vBotaoNumGlyphs.
void aplicarIcone(QAbstractButton* pBotao, TNomeImagem pNomeImagem)
{
    if (!pBotao)
        return;
    const QPixmap imagem = ImageDinamico(pNomeImagem);
    pBotao->setIcon(iconeDoBotao(pNomeImagem, imagem));
}

// ---- chained placement -------------------------------------------------------

bool aceitoAoLado(const QWidget* w)
{
    const TTipoControle t = TipoControle(w);
    return t == TTipoControle::Botao || t == TTipoControle::Painel || t == TTipoControle::Rotulo;
}

// Controls that can take part in a top-to-bottom chain: the same kinds as the left-to-right chain,
// plus group boxes.
bool aceitoAbaixo(const QWidget* w)
{
    const TTipoControle t = TipoControle(w);
    return t == TTipoControle::Botao || t == TTipoControle::Painel || t == TTipoControle::Rotulo
        || t == TTipoControle::Grupo;
}

// The name of the failing call goes in quotes, followed by a line break.
QString erroNaoProgramado(const char* chamada)
{
    return QStringLiteral("Erro na função \"%1\",\r\nObjeto não programado!").arg(QString::fromUtf8(chamada));
}

} // namespace

// An out-of-range value gives an empty string, so no invalid index ever reaches nomesImagem.
QString NomeImagemTexto(TNomeImagem pNomeImagem)
{
    return NomeImagemValido(pNomeImagem) ? QString::fromLatin1(nomesImagem[int(pNomeImagem)]) : QString();
}

// Valid means 0 up to, but not including, QtNomeImagem, which is also the size of receitas.
bool NomeImagemValido(TNomeImagem pNomeImagem)
{
    return int(pNomeImagem) >= 0 && int(pNomeImagem) < QtNomeImagem;
}

// Only DoisGlifos recipes count as two glyphs; every other recipe, and any invalid name, counts as
// one.
int NomeImagemNumGlyphs(TNomeImagem pNomeImagem)
{
    return NomeImagemValido(pNomeImagem) && receitas[int(pNomeImagem)].tipo == Tipo::DoisGlifos ? 2 : 1;
}

TColor BibliotecaImagens_CorDinamico(const QString& pNomeTagCor)
{
    const CorNomeada* c = corNomeada(pNomeTagCor);
    // An unknown name gives clBlack, and so does the matching font getter, so the background and
    // text come out the same colour.
    return c ? c->cor : clBlack;
}

TColor BibliotecaImagens_CorDinamicoFont(const QString& pNomeTagCor)
{
    const CorNomeada* c = corNomeada(pNomeTagCor);
    return c ? c->fonte : clBlack;
}

// Sets both the background and the text colour from one name. autoFillBackground makes the Window
// colour actually get painted.
void BibliotecaImagens_CorDinamicoPanel(QWidget* pPanel, const QString& pNomeTagCor)
{
    if (!pPanel)
        return;
    QPalette paleta = pPanel->palette();
    paleta.setColor(QPalette::Window, CorToQColor(BibliotecaImagens_CorDinamico(pNomeTagCor)));
    paleta.setColor(QPalette::WindowText, CorToQColor(BibliotecaImagens_CorDinamicoFont(pNomeTagCor)));
    pPanel->setPalette(paleta);
    pPanel->setAutoFillBackground(true);
}

// Null entries are skipped by BibliotecaImagens_CorDinamicoPanel's own check.
void BibliotecaImagens_CorDinamicoPanelTitle(const QList<QWidget*>& pPanels)
{
    for (QWidget* painel : pPanels)
        BibliotecaImagens_CorDinamicoPanel(painel, QStringLiteral("Titulo"));
}

// The style sheet is built once and set on the horizontal header of each non-null grid. Cell
// borders take the TituloSel colour, and the vertical header is left unstyled.
void BibliotecaImagens_CorDinamicoDbGridTitle(const QList<QTableView*>& pDbGrids)
{
    const QString titulo = QStringLiteral("Titulo");
    const QString estilo = QStringLiteral("QHeaderView::section { background-color: %1; color: %2; font-weight: bold;"
                                          " border: none; border-right: 1px solid %3; border-bottom: 1px solid %3;"
                                          " padding: 2px 4px; }")
                               .arg(corCss(BibliotecaImagens_CorDinamico(titulo)),
                                   corCss(BibliotecaImagens_CorDinamicoFont(titulo)),
                                   corCss(BibliotecaImagens_CorDinamico(QStringLiteral("TituloSel"))));
    for (QTableView* grade : pDbGrids)
        if (grade)
            grade->horizontalHeader()->setStyleSheet(estilo);
}

// An invalid name returns a null pixmap and leaves vBotaoNumGlyphs unchanged. The lambda holds a
// reference to the recipe, which is fine because imagemEmCache calls it before returning and the
// recipe table lives for the whole program.
QPixmap ImageDinamico(TNomeImagem pNomeImagem)
{
    if (!NomeImagemValido(pNomeImagem))
        return {};
    BibliotecaImagens.vBotaoNumGlyphs = NomeImagemNumGlyphs(pNomeImagem);
    const Receita& receita = receitas[int(pNomeImagem)];
    return imagemEmCache(NomeImagemTexto(pNomeImagem), [&receita] { return desenhar(receita); });
}

// A null label is ignored; an invalid name sets a null pixmap, which clears the label.
void ImageDinamicoTImage(QLabel* pImage, TNomeImagem pNomeImagem)
{
    if (pImage)
        pImage->setPixmap(ImageDinamico(pNomeImagem));
}

void ImageDinamicoTImageA(const QList<QLabel*>& pImage, TNomeImagem pNomeImagem)
{
    for (QLabel* imagem : pImage)
        ImageDinamicoTImage(imagem, pNomeImagem);
}

// Identical to the speed-button variant; both split two-glyph strips through aplicarIcone.
void ImageDinamicoIconeTBitBtn(QAbstractButton* pBotao, TNomeImagem pNomeImagem)
{
    aplicarIcone(pBotao, pNomeImagem);
}

void ImageDinamicoIconeTSpeedButton(QAbstractButton* pBotao, TNomeImagem pNomeImagem)
{
    aplicarIcone(pBotao, pNomeImagem);
}

// The code must match exactly and with the same case, so "1" does not find "001". An unknown code
// falls back to the watermark logo.
TNomeImagem NomeImagemBanco(const QString& pBanco)
{
    static const std::array<std::pair<const char*, TNomeImagem>, 12> bancos{{
        {"001", N::Banco001}, {"004", N::Banco004}, {"033", N::Banco033}, {"070", N::Banco070},
        {"077", N::Banco077}, {"104", N::Banco104}, {"237", N::Banco237}, {"341", N::Banco341},
        {"399", N::Banco399}, {"422", N::Banco422}, {"748", N::Banco748}, {"CL", N::BancoCL},
    }};
    for (const auto& [codigo, nome] : bancos)
        if (pBanco == QLatin1String(codigo))
            return nome;
    return N::LOGOTIPO_MARCADAGUA;
}

QPixmap ImageBancoLogo(const QString& pBanco)
{
    return ImageDinamico(NomeImagemBanco(pBanco));
}

// The enumeration value indexes the three file names directly. The bare file name, together with
// the screen ratio, is the cache key, and each picture is 48 by 48.
QPixmap ImageLateral(TImagemLateral pImagem)
{
    static const char* const arquivos[] = {"lateral_conexoes", "lateral_scripts", "lateral_xml"};
    const QString nome = QString::fromLatin1(arquivos[int(pImagem)]);
    return imagemEmCache(nome, [&nome] {
        return renderizarRecurso(QStringLiteral(":/pelstrom/imagens/%1.svg").arg(nome), QSize(48, 48));
    });
}

// A visible previous control puts the next one at its right edge plus 1: at x 10 and width 80 that
// gives 91. A hidden previous control gives its own x, so the next control takes its place. An
// unaccepted previous control reports an error and leaves 1, but the move still happens when the
// next control is accepted.
void AlinhaProxObjLeft(QWidget* pObjAnterior, QWidget* pObjProximo)
{
    int esquerda = 1;
    if (aceitoAoLado(pObjAnterior))
        esquerda = pObjAnterior->x() + (pObjAnterior->isHidden() ? 0 : pObjAnterior->width() + 1);
    else
        Erro(erroNaoProgramado("AlinhaProxObjLeft(ObjAnterior,X)"));
    // An unaccepted next control reports its own error and is not moved, so one call can show two
    // errors.
    if (!aceitoAoLado(pObjProximo)) {
        Erro(erroNaoProgramado("AlinhaProxObjLeft(X,ObjProximo)"));
        return;
    }
    pObjProximo->move(esquerda, pObjProximo->y());
}

// Each control is placed after the one before it; a list with fewer than two entries moves
// nothing.
void AlinhaProxObjLeftA(const QList<QWidget*>& pObjList)
{
    for (int i = 1; i < pObjList.size(); ++i)
        AlinhaProxObjLeft(pObjList[i - 1], pObjList[i]);
}

// Unlike the horizontal chain there is no gap: a previous control at y 5 and height 20 puts the
// next at 25, or at 5 when the previous one is hidden.
void AlinhaProxObjTop(QWidget* pObjAnterior, QWidget* pObjProximo)
{
    int topo = 1;
    if (aceitoAbaixo(pObjAnterior))
        topo = pObjAnterior->y() + (pObjAnterior->isHidden() ? 0 : pObjAnterior->height());
    else
        Erro(erroNaoProgramado("AlinhaProxObjTop(ObjAnterior,X)"));
    if (!aceitoAbaixo(pObjProximo)) {
        Erro(erroNaoProgramado("AlinhaProxObjTop(X,ObjProximo)"));
        return;
    }
    pObjProximo->move(pObjProximo->x(), topo);
}

// The first control goes to the right end of its parent, and each later one sits 2 pixels to the
// left of the one before. aTNenhum keeps each top, except that a hidden previous control still
// passes on its top together with its place.
void AlinhaProxObjRight(const QList<QWidget*>& pObjList)
{
    for (int i = 0; i < pObjList.size(); ++i) {
        if (i == 0)
            FormAlinhaComponent(pObjList[i], TFormAlinhaHorizontal::aLDireita, TFormAlinhaVertical::aTNenhum);
        else
            FormAlinhaComponent(pObjList[i - 1], pObjList[i], TFormAlinhaHorizontal::aLEsquerda,
                TFormAlinhaVertical::aTNenhum);
    }
}
