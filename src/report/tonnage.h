#pragma once

// Tonnage where a shop reports it: the ordered weight per bar size, per lot and per mark prefix
// (the letters before a mark's number: C columns, G girders, B beams, S stirrups, F footings,
// W walls).

#include <string>
#include <vector>

#include "plan/bar_mass.h"
#include "plan/job.h"

namespace rebarcut {

/// The weight of one group, and its name.
struct TonnageRow {
    std::string name;  ///< the size, the lot or the prefix; empty for rows that name none
    Mass kg;
};

/// The ordered weight of a job, three ways; sizes without a unit mass are left out.
struct Tonnage {
    std::vector<TonnageRow> sizes;     ///< in the job's order of sizes
    std::vector<TonnageRow> lots;      ///< in the order lots first appear; empty without lots
    std::vector<TonnageRow> prefixes;  ///< in the order prefixes first appear
};

/// The letters a mark starts with, upper case ("c1" and "C12a" are C); empty when none.
std::string mark_prefix(const std::string& mark);

Tonnage tonnage(const JobPlan& job);

}  // namespace rebarcut
