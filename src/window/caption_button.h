#pragma once

#include <QPushButton>

namespace rebarcut {

/// A push button whose bold caption stays bold at every scale. Kai faces have no bold of their
/// own, and Qt's synthetic bold thins out on large glyphs; so when the face lacks a bold, the
/// caption is drawn as the regular outline widened by a stroke in proportion to its size.
class CaptionButton : public QPushButton {
    Q_OBJECT

public:
    explicit CaptionButton(const QString& caption, QWidget* parent = nullptr);

    /// Stroke width, in em, that stands in for the missing bold.
    static constexpr qreal bold_stroke_em = 1.0 / 24;

    /// Whether the caption is drawn with the stroke rather than by the style.
    bool strokes_bold() const { return strokes_bold_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool strokes_bold_ = false;
};

}  // namespace rebarcut
