#pragma once

#include <QFrame>
#include <QStringList>

#include "runtime/value.h"

namespace rebarcut {

/// A sunken box one text line high into which values are printed. Print draws at the print
/// position and moves it to the next line; only the first line lies inside the box. A value too
/// wide for the box is drawn in a smaller font, so it is always shown whole.
class CounterBox : public QFrame {
    Q_OBJECT

public:
    explicit CounterBox(QWidget* parent = nullptr);

    /// Empties the box and moves the print position to its top left.
    void clear();
    /// Prints the print form of v at the print position and ends the line.
    void print(Value v);
    /// Clear, then print: the box shows v alone.
    void show_value(Value v);

    /// What has been printed since the last clear, one entry per line.
    const QStringList& lines() const { return lines_; }

    /// The font a line of text is drawn in: the box's, or a smaller one where it is too wide.
    QFont font_fitting(const QString& text, int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
};

}  // namespace rebarcut
