#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rebarcut::testing {

/// A fresh folder under base (the system's temporary folder unless given), removed with
/// everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// A name in the folder; name is UTF-8 text, as everywhere in the program.
    std::filesystem::path operator/(const std::string& name) const;

    /// Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

/// Sets the environment variable, or removes it where value is nullptr.
void set_environment(const char* name, const char* value);

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

/// The text of a bar list with these stock and piece lengths, every number read back exactly.
std::string bar_list_text(const std::vector<double>& stocks, const std::vector<double>& pieces);

}  // namespace rebarcut::testing
