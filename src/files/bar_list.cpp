#include "files/bar_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "files/field_reader.h"
#include "files/input_file.h"
#include "files/number_field.h"
#include "files/stoppable_io.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

class BarListReader {
public:
    BarListReader(FieldReader::Source source, const std::string& name)
        : fields_(std::move(source)), name_(name) {}

    BarList read() {
        BarList bars;
        read_list(BarListPart::stock_list, max_stocks, ErrorKind::too_many_stocks, bars.stocks,
                  bars.stock_places);
        read_list(BarListPart::piece_list, max_pieces, ErrorKind::too_many_pieces, bars.pieces,
                  bars.piece_places);
        return bars;
    }

private:
    // Entries are read for p = 1, 2, ... while p <= size; each read comes before the bound test.
    void read_list(BarListPart list, int most, ErrorKind too_many, std::vector<double>& lengths,
                   std::vector<FieldPlace>& places) {
        const Field size_field = next_field(list, 0);
        const double size = number_of(size_field);
        const double needed = std::min(std::floor(size), static_cast<double>(most));
        for (double p = 1; p <= size; p += 1) {
            const Field field =
                next_field(list, std::max(1LL, static_cast<long long>(needed - p + 1)));
            if (p > most) {
                throw_at(size_field, too_many);
            }
            lengths.push_back(number_of(field));
            places.push_back({field.line, field.column});
        }
    }

    Field next_field(BarListPart list, long long missing) {
        std::optional<Field> field = fields_.next();
        if (!field) {
            ErrorInfo e;
            e.kind = ErrorKind::ends_early;
            e.file = name_;
            e.fields_read = fields_read_;
            e.fields_missing = missing;  // 0: the list's size itself is missing
            e.list = list;
            throw RunError(e);
        }
        ++fields_read_;
        return *field;
    }

    double number_of(const Field& field) {
        if (fields_.truncated()) throw_at(field, ErrorKind::field_too_long);
        const NumberResult number = parse_number_field(field.text);
        switch (number.problem) {
            case NumberProblem::none:
                return number.value;
            case NumberProblem::not_a_number:
                throw_at(field, ErrorKind::not_a_number);
            case NumberProblem::out_of_range:
                throw_at(field, ErrorKind::number_out_of_range);
        }
        return 0.0;
    }

    [[noreturn]] void throw_at(const Field& field, ErrorKind kind) {
        ErrorInfo e;
        e.kind = kind;
        e.file = name_;
        e.line = field.line;
        e.column = field.column;
        e.field = printable_field(field.text);
        throw RunError(e);
    }

    FieldReader fields_;
    const std::string& name_;
    long long fields_read_ = 0;
};

}  // namespace

BarList read_bar_list(std::FILE* stream, const std::string& name) {
    return BarListReader(
               [stream, &name](char* buffer, std::size_t size) {
                   errno = 0;
                   const std::size_t got = std::fread(buffer, 1, size, stream);
                   if (got == 0 && std::ferror(stream)) {
                       throw_file_error(ErrorKind::cannot_read, name, errno != 0 ? errno : EIO);
                   }
                   return got;
               },
               name)
        .read();
}

BarList read_bar_list(const std::filesystem::path& path, const std::string& name,
                      const std::atomic<bool>* stop) {
    InputFile file(path, name, stop);
    return BarListReader(
               [&file](char* buffer, std::size_t size) { return file.read(buffer, size); }, name)
        .read();
}

}  // namespace rebarcut
