#pragma once

#include "files/replacing_file.h"

namespace rebarcut::testing {

/// Sets the kind of temporary file for one test: unnamed (O_TMPFILE) or, as on a file system
/// that refuses it, named; unnamed again at the end.
struct TemporaryKind {
    explicit TemporaryKind(bool named) { ReplacingFile::use_named_temporaries(named); }
    ~TemporaryKind() { ReplacingFile::use_named_temporaries(false); }
    TemporaryKind(const TemporaryKind&) = delete;
    TemporaryKind& operator=(const TemporaryKind&) = delete;
};

}  // namespace rebarcut::testing
