#include "window/window_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <algorithm>

namespace rebarcut {

namespace {

// Without these Qt takes the first Chinese family it finds, often with Simplified or Japanese
// glyph forms. A face really named 標楷體 still wins where one is installed.
void substitute_kai_faces() {
    static const bool done = [] {
        // Fonts installed with the program (the Windows installer's fonts folder, AR PL UKai for a
        // Windows without 標楷體); none beside the program elsewhere.
        const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
        for (const QString& file : fonts.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf")}))
            QFontDatabase::addApplicationFont(fonts.filePath(file));
        QFont::insertSubstitutions(
            kai_face, {QStringLiteral("AR PL UKai TW"), QStringLiteral("AR PL KaitiM Big5"),
                       QStringLiteral("Noto Serif CJK TC")});
        return true;
    }();
    (void)done;
}

QFont kai_font(qreal points, QFont::Weight weight) {
    substitute_kai_faces();
    QFont font(kai_face);
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace

QFont label_font() { return kai_font(9.75, QFont::Normal); }

QFont button_font() { return kai_font(15.75, QFont::Bold); }

QFont plan_font() {
    QFont font = QGuiApplication::font();
    // The family the desktop's font resolves to ("Sans Serif" is only an alias), then Chinese
    // faces named so that the fallback never picks Simplified or Japanese glyph forms.
    font.setFamilies({QFontInfo(font).family(), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("AR PL UKai TW"), QStringLiteral("AR PL KaitiM Big5")});
    // A point above the desktop's usual 9: Kai glyphs are thin and busy at small sizes.
    font.setPointSizeF(std::max(font.pointSizeF(), 10.0));
    return font;
}

QString chinese_family(const QFont& font) {
    return QRawFont::fromFont(font, QFontDatabase::TraditionalChinese).familyName();
}

bool has_real_bold(const QFont& font) {
    const QString family = chinese_family(font);
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::weight(family, style) >= QFont::Bold) return true;
    }
    return false;
}

}  // namespace rebarcut
