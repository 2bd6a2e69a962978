#include "window/counter_box.h"

#include <QTest>
#include <cmath>
#include <vector>

#include "runtime/print_form.h"

namespace rebarcut {

using Values = std::vector<Value>;

namespace {

// A box of the window's size, painted offscreen.
QImage picture_of(const Values& updates, int width = 137) {
    CounterBox box;
    box.resize(width, 25);
    for (const Value& v : updates) box.show_value(v);
    return box.grab().toImage();
}

// The part of an image that lies inside the box's frame.
QRect interior(int width) {
    CounterBox box;
    box.resize(width, 25);
    return box.contentsRect();
}

QRect ink(const QImage& image, const QRect& area) {
    const QRgb background = image.pixel(area.topLeft());
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

}  // namespace

}  // namespace rebarcut

Q_DECLARE_METATYPE(rebarcut::Value)
Q_DECLARE_METATYPE(rebarcut::Values)

namespace rebarcut {

class CounterBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shows_the_latest_value_alone_data() {
        QTest::addColumn<Values>("updates");
        QTest::addColumn<Value>("latest");
        QTest::newRow("one") << Values{18.0} << Value(18.0);
        QTest::newRow("counting up") << Values{1.0, 2.0, 3.0, 4.0, 5.0} << Value(5.0);
        QTest::newRow("wide, then narrow") << Values{1e20, -123456789012345.0, 7.0} << Value(7.0);
        QTest::newRow("a number, then empty") << Values{18.0, Value::empty()} << Value::empty();
        QTest::newRow("empty, then a number") << Values{Value::empty(), -4.0} << Value(-4.0);
    }
    // Whatever came before, the box looks as if the latest value were the only one ever shown.
    void shows_the_latest_value_alone() {
        QFETCH(Values, updates);
        QFETCH(Value, latest);
        QCOMPARE(picture_of(updates), picture_of({latest}));
    }

    void shows_the_empty_value_as_nothing() {
        CounterBox box;
        box.resize(137, 25);
        const QImage fresh = box.grab().toImage();
        box.show_value(18.0);
        QVERIFY(box.grab().toImage() != fresh);
        box.show_value(Value::empty());
        QCOMPARE(box.grab().toImage(), fresh);
        QCOMPARE(box.lines(), QStringList{QString()});
    }

    void prints_at_the_top_left() {
        const QImage image = picture_of({18.0});
        const QRect inside = interior(137).translated(0, 0);
        const QRect drawn = ink(image, inside);
        QVERIFY(!drawn.isEmpty());
        const QFontMetrics metrics(CounterBox().font());
        // The print form begins with a blank: the digits start one blank in.
        QVERIFY2(drawn.left() - inside.left() <= metrics.horizontalAdvance(' ') + 2,
                 qPrintable(QString::number(drawn.left())));
        QVERIFY(drawn.top() >= inside.top());
        QVERIFY(drawn.bottom() < inside.top() + metrics.lineSpacing());
    }

    // Print moves the print position to the start of the next line: a second print without a
    // clear lands below the first line and leaves it as it was.
    void prints_a_second_line_below_the_first() {
        CounterBox box;
        box.resize(137, 25);
        box.print(18.0);
        box.print(5.0);
        QCOMPARE(box.lines(), (QStringList{" 18 ", " 5 "}));
        const QImage image = box.grab().toImage();
        const QImage first = picture_of({18.0});
        const int second_line = box.contentsRect().top() + box.fontMetrics().lineSpacing();
        QCOMPARE(image.copy(0, 0, image.width(), second_line),
                 first.copy(0, 0, image.width(), second_line));
        QVERIFY(ink(image, box.contentsRect()).bottom() >= second_line);
        box.clear();
        box.print(5.0);
        QCOMPARE(box.grab().toImage(), picture_of({5.0}));
    }

    // Too wide a value is drawn whole in a smaller font, inside the box, which keeps its place,
    // size and frame; a value that fits keeps the box's own font.
    void shows_a_wide_value_whole_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("realistic total") << 1.43152870391194e17;
        QTest::newRow("widest") << -8.88888888888889e307;
        QTest::newRow("tiny") << -1.23456789012345e-300;
    }
    void shows_a_wide_value_whole() {
        QFETCH(double, value);
        const QImage narrow = picture_of({value});
        const QImage broad = picture_of({value}, 600);
        const QRect inside = interior(137);
        QVERIFY2(ink(broad, interior(600)).right() > inside.right(), "the value is not wide");
        // Whole: the ink ends before the box's inner edge (a cut would run to it).
        const QRect drawn = ink(narrow, inside);
        QVERIFY2(drawn.right() < inside.right() - 1, qPrintable(QString::number(drawn.right())));
        QVERIFY(drawn.left() <= ink(broad, interior(600)).left());  // at the same place
        CounterBox box;
        box.resize(137, 25);
        const QString text = QString::fromStdString(print_form(value));
        QVERIFY(QFontMetricsF(box.font_fitting(text, inside.width())).horizontalAdvance(text) <=
                inside.width());
        QVERIFY(box.font_fitting(text, inside.width()).pointSizeF() < box.font().pointSizeF());
        QCOMPARE(box.font_fitting(QStringLiteral(" 18 "), inside.width()), box.font());
        // The frame stays as an empty box's.
        QCOMPARE(narrow.size(), picture_of({}).size());
        const QImage empty = picture_of({});
        for (int y = 0; y < narrow.height(); ++y) {
            for (int x = 0; x < narrow.width(); ++x) {
                if (!inside.contains(x, y)) QCOMPARE(narrow.pixel(x, y), empty.pixel(x, y));
            }
        }
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::CounterBoxTest)
#include "counter_box_test.moc"
