#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/bar_list_limits.h"

namespace rebarcut {

/// Where a field of the bar list stands in its file.
struct FieldPlace {
    int line = 0;
    int column = 0;
};

/// The stock and piece lengths of a bar list, in file order, with where each was read.
struct BarList {
    std::vector<double> stocks;
    std::vector<double> pieces;
    std::vector<FieldPlace> stock_places;
    std::vector<FieldPlace> piece_places;
};

/// Reads a bar list: stock list size, stock lengths, piece list size, piece lengths.
/// name is how errors refer to the file; stop (may be null) ends a wait for a pipe or terminal.
/// Throws RunError on any problem.
BarList read_bar_list(const std::filesystem::path& path, const std::string& name,
                      const std::atomic<bool>* stop = nullptr);

/// Reads a bar list from an open stream (the file is not closed).
BarList read_bar_list(std::FILE* stream, const std::string& name);

}  // namespace rebarcut
