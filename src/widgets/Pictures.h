#pragma once

#include <QPixmap>
#include <QString>

// The program's pictures, compiled into the program (resources/images):
// "strip", "bottomstrip", "background" and the 64x64 icons "pesquisar",
// "novo", "alterar", "ativar", "sair", "excluir", "gravar", "cancelar",
// "imprimir", "clientes", "conveniados", "caixa", "contasreceber",
// "calendario", "backup", "minimizar", "fechar", "relatorio", "usuario",
// "atencao", "confirmar", "lupa_lista".
class Pictures
{
public:
    // The picture by name; a null pixmap when there is none.
    static QPixmap get(const QString &name);
    // Resource path of a picture, for style sheets: ":/images/<name>.png".
    static QString path(const QString &name);
};

// Colours shared by every window.
namespace Palette {
inline constexpr unsigned kNavy = 0x1F4E79;
inline constexpr unsigned kTeal = 0x2E8B9A;
inline constexpr unsigned kOrange = 0xE8912D;
inline constexpr unsigned kAlternateRow = 0xEDF4FC; // red 237, green 244, blue 252
inline constexpr unsigned kHint = 0x5D6D7E;
} // namespace Palette
