/*
 * Reads a --config file into named entries. Read loads the whole file as bytes and hands the text
 * to Parse, which runs a ConfigReader over it line by line. The reader skips blank lines, comments
 * and section headings, and splits each other line at its first '='. It checks the name against
 * `known`, suggesting a close one through NearestName, and turns quoted, list or bare values into
 * the string the command line would take. Every problem throws ConfigFileError naming the path and
 * line.
 */
#include "ConfigFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "FileBuffer.h"

namespace kelvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only spaces and tabs are trimmed; an all-blank text gives an empty view, which IsComment counts
// as a comment.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsComment(std::string_view text) {
    return text.empty() || text.front() == '#' || text.front() == ';';
}

// What follows a value on its line may only be a comment.
bool OnlyComment(std::string_view rest) {
    return IsComment(Trimmed(rest));
}

// A bare value ends where a comment begins: '#' or ';' after a space.
std::string_view BareValue(std::string_view text) {
    // The scan starts at 1 because a comment mark needs a space before it: "red # x" gives "red",
    // but "a#b" stays "a#b". Value never passes text starting with '#' or ';', since it refuses
    // that as a missing value.
    for (std::size_t at = 1; at < text.size(); ++at) {
        if ((text[at] == '#' || text[at] == ';') && (text[at - 1] == ' ' || text[at - 1] == '\t')) {
            return Trimmed(text.substr(0, at));
        }
    }
    return Trimmed(text);
}

// Levenshtein distance kept in one row: row[j] is the distance between the first i characters of a
// and the first j of b, and `diagonal` carries the previous row's row[j-1]. For example, "evry"
// against "every" gives 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Reads the lines of one file; Fail names the file and the line being read.
class ConfigReader {
public:
    // `known` is held by reference, so the vector must outlive the reader.
    ConfigReader(std::string path, const std::vector<std::string>& known)
        : path_(std::move(path)), known_(known) {}

    std::vector<ConfigEntry> Read(std::string_view text) {
        if (text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        std::vector<ConfigEntry> entries;
        std::map<std::string, std::int64_t> seen;
        std::size_t start = 0;
        while (start < text.size()) {
            // A last line without '\n' makes find return npos, which min clamps to the text's
            // size. A final '\n' ends the loop because start then equals size.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string_view raw = text.substr(start, end - start);
            start = end + 1;
            ++line_;
            // Lines of CRLF files keep their '\r', since the file is read in binary; it is dropped
            // here.
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
            }
            const std::string_view content = Trimmed(raw);
            if (IsComment(content)) {
                continue;
            }
            // Headings are checked for form and then ignored: "[sweep] # note" passes, "[sweep] x"
            // fails.
            if (content.front() == '[') {
                const auto close = content.find(']');
                if (close == std::string_view::npos || !OnlyComment(content.substr(close + 1))) {
                    Fail("a section heading is '[name]', not '" + std::string(content) + "'");
                }
                continue;
            }
            ConfigEntry entry = Entry(content);
            // `seen` maps each name to its first line; a failed emplace means a duplicate, and
            // `first` points at the earlier line.
            if (const auto [first, added] = seen.emplace(entry.name, line_); !added) {
                Fail(entry.name + " is given again (first on line " +
                     std::to_string(first->second) + "); give it once");
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

private:
    // line_ is the line Read counted last, so failures raised from Entry, Value or Quoted name the
    // line being parsed.
    [[noreturn]] void Fail(const std::string& cause) const {
        throw ConfigFileError(path_ + ":" + std::to_string(line_) + ": " + cause);
    }

    ConfigEntry Entry(std::string_view content) const {
        // The split is at the first '=', so a value may hold '=': "a = b=c" gives the name "a" and
        // the value "b=c".
        const auto equals = content.find('=');
        if (equals == std::string_view::npos) {
            Fail("expected 'name = value', not '" + std::string(content) + "'");
        }
        ConfigEntry entry;
        entry.line = line_;
        entry.name = std::string(Trimmed(content.substr(0, equals)));
        if (entry.name.empty()) {
            Fail("a name is missing before '='");
        }
        // Names must match exactly, case included; otherwise the message offers the nearest known
        // name, or a hint when none is close.
        if (std::find(known_.begin(), known_.end(), entry.name) == known_.end()) {
            const std::string nearest = NearestName(entry.name, known_);
            Fail("unknown option '" + entry.name + "'" +
                 (nearest.empty() ? " (see --help; names are written without dashes)"
                                  : " (did you mean '" + nearest + "'?)"));
        }
        entry.value = Value(Trimmed(content.substr(equals + 1)), entry.name);
        return entry;
    }

    // A quoted string at the start of `text`: its content; `rest` gets what follows it.
    std::string Quoted(std::string_view text, std::string_view& rest) const {
        // Callers pass non-empty text that starts with a quote. Backslash escapes the next
        // character only inside double quotes, so "a\"b" gives a"b, while single-quoted text is
        // taken literally.
        const char quote = text.front();
        std::string value;
        for (std::size_t at = 1; at < text.size(); ++at) {
            if (text[at] == quote) {
                rest = text.substr(at + 1);
                return value;
            }
            if (quote == '"' && text[at] == '\\' && at + 1 < text.size()) {
                ++at;  // \" and \\ in a basic string
            }
            value += text[at];
        }
        Fail("a quote " + std::string(1, quote) + " is not closed");
    }

    // There are three forms. Quoted and list values go on to the trailing-comment check below. A
    // bare value returns early, because BareValue has already cut off any comment.
    std::string Value(std::string_view text, const std::string& name) const {
        if (IsComment(text)) {
            Fail(name + " has no value");
        }
        std::string_view rest;
        std::string value;
        if (text.front() == '"' || text.front() == '\'') {
            value = Quoted(text, rest);
        } else if (text.front() == '[') {
            const auto close = text.find(']');
            if (close == std::string_view::npos) {
                Fail("the list of " + name + " has no closing ']'");
            }
            rest = text.substr(close + 1);
            // Items are split on commas and joined with ',' after trimming and unquoting; empty
            // items are skipped, so [6, , "12:16"] gives "6,12:16".
            std::string_view items = text.substr(1, close - 1);
            while (true) {
                const auto comma = items.find(',');
                const std::string_view item = Trimmed(items.substr(0, comma));
                if (!item.empty()) {
                    std::string_view after;
                    if (!value.empty()) {
                        value += ',';
                    }
                    value += item.front() == '"' || item.front() == '\'' ? Quoted(item, after)
                                                                         : std::string(item);
                }
                if (comma == std::string_view::npos) {
                    break;
                }
                items.remove_prefix(comma + 1);
            }
            // "[]" and "[ , ]" both end here with an empty value.
            if (value.empty()) {
                Fail("the list of " + name + " is empty");
            }
        } else {
            return std::string(BareValue(text));
        }
        // After a quoted or list value only a comment may follow: "'a.csv' b" fails.
        if (!OnlyComment(rest)) {
            Fail("unexpected '" + std::string(Trimmed(rest)) + "' after the value of " + name);
        }
        return value;
    }

    std::string path_;
    const std::vector<std::string>& known_;
    // Starts at 0 and is raised before each line is handled, so lines are numbered from 1.
    std::int64_t line_ = 0;
};

}  // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& known) {
    std::string nearest;
    // The largest distance accepted is typed.size()/3 held to 1..2, and best starts one above it
    // because only a strictly smaller distance is taken. "evry" (4 letters) accepts 1; a 9-letter
    // name accepts 2. On a tie the earlier name in `known` wins.
    std::size_t best = std::max<std::size_t>(1, std::min<std::size_t>(2, typed.size() / 3)) + 1;
    for (const std::string& name : known) {
        const std::size_t distance = EditDistance(typed, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

ConfigFile ConfigFile::Read(const std::string& path, const std::vector<std::string>& known) {
    std::error_code ignored;
    // The error code is ignored: a path that cannot be checked falls through to the open below,
    // which reports errno.
    if (std::filesystem::is_directory(path, ignored)) {
        throw ConfigFileError("cannot read " + FileProblem(path, EISDIR));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ConfigFileError("cannot read " + FileProblem(path, errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    // bad() after the copy marks a failed read, reported as EIO.
    if (in.bad()) {
        throw ConfigFileError("cannot read " + FileProblem(path, EIO));
    }
    return Parse(text.str(), path, known);
}

ConfigFile ConfigFile::Parse(const std::string& text, const std::string& path,
                             const std::vector<std::string>& known) {
    ConfigFile file;
    file.path_ = path;
    // The reader lives only for this statement, so its reference to `known` cannot outlive the
    // caller's vector.
    file.entries_ = ConfigReader(path, known).Read(text);
    return file;
}

std::string ConfigFile::Where(const ConfigEntry& entry) const {
    return path_ + ":" + std::to_string(entry.line);
}

}  // namespace kelvane
