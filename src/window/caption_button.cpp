/*
 * Paints a button caption as a stroked outline when its font is demi-bold or heavier without a
 * real bold. changeEvent settles that choice on each font change and paintEvent acts on it,
 * leaving the whole button to the style otherwise.
 */
#include "window/caption_button.h"

#include <QEvent>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "window/window_fonts.h"

namespace rebarcut {

CaptionButton::CaptionButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void CaptionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        strokes_bold_ = font().weight() >= QFont::DemiBold && !has_real_bold(font());
    }
    QPushButton::changeEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent* event) {
    if (!strokes_bold_) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Emptied so that the style paints the button without its caption, which would otherwise show
    // beneath the outline.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QFont regular = font();
    regular.setWeight(QFont::Normal);
    QPainterPath path;
    path.addText(0, 0, regular, caption);
    // Centred as the style centres a caption: on the advance and the font's ascent and descent.
    const QFontMetricsF metrics(regular);
    const QRectF contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const qreal width = metrics.horizontalAdvance(caption);
    // The path's y = 0 is the baseline, so with ascent 20 and descent 6 the baseline goes 7 below
    // the centre.
    const QPointF origin(contents.center().x() - width / 2,
                         contents.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    const QColor colour =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const qreal em = QFontInfo(regular).pixelSize();
    // The pen straddles the outline: at an em of 48 pixels it is 2 wide and adds 1 pixel outside
    // each edge.
    painter.setPen(QPen(colour, em * bold_stroke_em, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(path);
}

}  // namespace rebarcut
