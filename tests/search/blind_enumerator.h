#pragma once

#include <string>
#include <vector>

namespace rebarcut::testing {

/// One valid pattern as the blind search found it.
struct BlindPattern {
    std::vector<double> counts;  ///< positions 1 to min(piece list size, 50)
    double remnant = 0.0;
    double stock = 0.0;
};

/// What the literal blind search gives for a bar list.
struct BlindResult {
    bool failed = false;  ///< an arithmetic failure (zero piece, not-finite value) stopped it
    double total = 0.0;
    double examined = 0.0;
    double valid = 0.0;         ///< 0 stands for the empty value
    std::string solution_file;  ///< UTF-8, CR LF
    std::vector<BlindPattern> patterns;
};

/// The reference: fifty nested counted loops over doubles, every pattern examined, every number
/// printed with printf. Written for plainness, not speed; the engine is checked against it.
BlindResult blind_search(const std::vector<double>& stocks, const std::vector<double>& pieces);

/// Patterns the blind search steps through for a bar list, known before running it: the levels
/// before a negative limit are run in full. Not finite when a quotient is; 0 for a zero piece.
double blind_work(const std::vector<double>& stocks, const std::vector<double>& pieces);

}  // namespace rebarcut::testing
