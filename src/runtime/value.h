#pragma once

namespace rebarcut {

/// A value cell: the empty value or a number. Empty counts as 0 in arithmetic and prints as
/// nothing.
class Value {
public:
    constexpr Value() = default;
    constexpr Value(double number)
        : number_(number), empty_(false) {}  // NOLINT: a number is a value

    static constexpr Value empty() { return Value(); }

    constexpr bool is_empty() const { return empty_; }
    /// The number, or 0 for the empty value.
    constexpr double number() const { return number_; }

    friend constexpr bool operator==(const Value&, const Value&) = default;

private:
    double number_ = 0.0;
    bool empty_ = true;
};

}  // namespace rebarcut
