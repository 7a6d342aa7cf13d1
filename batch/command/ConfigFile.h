#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvane {

// One option of a --config file: its name (without dashes), its value as the command line
// would take it (a TOML array "[6, 10]" becomes the list "6,10", quotes are removed) and
// the line it is on.
struct ConfigEntry {
    std::string name;
    std::string value;
    std::int64_t line = 0;
};

// A --config file that cannot be used: the message is one line, "file:line: cause" (or the
// file and the system's reason when it cannot be read).
class ConfigFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of a --config file, in the INI and TOML forms people write: one
// `name = value` a line; blank lines, comments (from '#' or ';' at a line's start or after
// a space) and section headings (`[sweep]`, ignored: every name is an option) are allowed,
// so is a UTF-8 byte-order mark. Values may be quoted ("sweep.csv", 'sweep.csv') or TOML
// arrays of values or ranges ([6, 10, "12:16"]). A name not among `known` is refused with
// the known name it most likely means; a name given twice is refused naming both lines.
class ConfigFile {
public:
    // Throws ConfigFileError.
    static ConfigFile Read(const std::string& path, const std::vector<std::string>& known);
    // The same from text already read; `path` names it in messages.
    static ConfigFile Parse(const std::string& text, const std::string& path,
                            const std::vector<std::string>& known);

    const std::string& Path() const { return path_; }
    const std::vector<ConfigEntry>& Entries() const { return entries_; }
    // "breeding.ini:3", for messages about an entry's value.
    std::string Where(const ConfigEntry& entry) const;

private:
    std::string path_;
    std::vector<ConfigEntry> entries_;
};

// The name among `known` that `typed` most likely misspells (a few letters off), or "".
std::string NearestName(const std::string& typed, const std::vector<std::string>& known);

}  // namespace kelvane
