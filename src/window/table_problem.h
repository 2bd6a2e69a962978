#pragma once

#include <QString>
#include <vector>

namespace rebarcut {

/// A problem of what the user typed, as the error list shows it: the message in Chinese naming
/// the table, row and column, and where a click on it goes.
struct TableProblem {
    enum class Place {
        order,
        stock,
        kerf_field,
        offcut_field,
        time_limit_field,
        gap_field,
        lap_field,
        setup_cost_field,
        none
    };
    Place place = Place::none;
    int row = -1;     ///< the table's row, 0-based; -1 for the table as a whole
    int column = -1;  ///< the table's column, 0-based; -1 for none in particular
    QString message;
    int more = 0;  ///< a line that stands for this many problems found beyond the list

    /// How many problems the line stands for.
    int count() const { return more > 0 ? more : 1; }

    friend bool operator==(const TableProblem&, const TableProblem&) = default;
};

using TableProblems = std::vector<TableProblem>;

/// How many problems the lines stand for.
inline int problem_count(const TableProblems& problems) {
    int n = 0;
    for (const TableProblem& p : problems) n += p.count();
    return n;
}

}  // namespace rebarcut
