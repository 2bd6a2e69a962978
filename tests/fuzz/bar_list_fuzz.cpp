// Fuzz target: the bar list reader on any bytes. It must give lists within their bounds or a
// RunError that names the file; nothing else.
#include <cmath>
#include <cstdint>

#include "files/bar_list.h"
#include "fuzz_input.h"
#include "runtime/run_error.h"

using namespace rebarcut;

// The input file is static, so one memory file serves all calls and set replaces its content each
// time. An exception other than RunError is not caught here and ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::InputFile input;
    input.set(data, size);
    try {
        const BarList bars = read_bar_list(input.path(), "TRAVONIK.CSV");
        if (bars.stocks.size() > max_stocks || bars.pieces.size() > max_pieces) {
            fuzzing::broken("a list beyond its bound");
        }
        // The places run parallel to the lengths, one for each entry, so the sizes must match even
        // when a list is empty.
        if (bars.stock_places.size() != bars.stocks.size() ||
            bars.piece_places.size() != bars.pieces.size()) {
            fuzzing::broken("places do not match the lengths");
        }
        for (double x : bars.stocks) {
            if (!std::isfinite(x)) fuzzing::broken("a stock length that is not finite");
        }
        for (double x : bars.pieces) {
            if (!std::isfinite(x)) fuzzing::broken("a piece length that is not finite");
        }
    } catch (const RunError& e) {
        const std::string message = e.what();
        // With position 0, rfind can match only at the very start, so the message must begin with
        // the file's name.
        if (message.rfind("TRAVONIK.CSV", 0) != 0) fuzzing::broken("a message that names no file");
        // A new kind of reading error must be added here, or the default case aborts on it.
        switch (e.info().kind) {
            case ErrorKind::cannot_open:
            case ErrorKind::not_a_number:
            case ErrorKind::number_out_of_range:
            case ErrorKind::field_too_long:
            case ErrorKind::ends_early:
            case ErrorKind::too_many_stocks:
            case ErrorKind::too_many_pieces:
                break;
            default:
                fuzzing::broken("a reading error of a kind the reader does not raise");
        }
    }
    return 0;
}
