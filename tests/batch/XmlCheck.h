/*
 * A test-only XML checker that parses the whole text once in its constructor and afterwards only
 * answers Ok, Problem and Elements. Parse moves a single offset, at_, through the text. It keeps a
 * stack of open elements, each paired with the id in scope, so every new element's parentId is the
 * id of the nearest enclosing element that has one. Every failure goes through Fail, which records
 * the reason with the offset reached and ends the parse. The elements found up to that point stay
 * in elements_.
 */
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace kelvane::testing {

// One element of a checked document, with its attributes (entities left as written).
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // Empty for the root and for any element with no id-bearing ancestor; an ancestor without an
    // id passes its own scope down unchanged.
    std::string parentId;  // id of the nearest enclosing element that has one
};

// A small well-formedness checker: matching tags, quoted and unique attributes, no stray
// '<' or '&' in text. Enough for documents without DTD, CDATA or comments, which is what
// the plot writer produces. On success fills `elements` in document order.
class XmlCheck {
public:
    explicit XmlCheck(const std::string& text) : text_(text) { ok_ = Parse(); }

    bool Ok() const { return ok_; }
    const std::string& Problem() const { return problem_; }
    const std::vector<XmlElement>& Elements() const { return elements_; }

private:
    // Always returns false so callers can write return Fail(...); the reason ends with the offset,
    // e.g. "bad entity at offset 17".
    bool Fail(const std::string& why) {
        problem_ = why + " at offset " + std::to_string(at_);
        return false;
    }
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    static bool NameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' ||
               c == ':' || c == '.';
    }
    // Returns an empty string when the current character cannot start a name; each caller turns
    // that into its own failure.
    std::string Name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && NameChar(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }
    void Spaces() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
            ++at_;
        }
    }
    // Only the five predefined entities pass; a character reference such as &#38; or a lone &
    // fails.
    bool Entity() {
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (text_.compare(at_, std::string(entity).size(), entity) == 0) {
                at_ += std::string(entity).size();
                return true;
            }
        }
        return Fail("bad entity");
    }

    bool Parse() {
        // The declaration counts only at the very start of the text; everything up to the first ?>
        // is skipped unchecked.
        if (text_.rfind("<?xml", 0) == 0) {
            at_ = text_.find("?>");
            if (at_ == std::string::npos) {
                return Fail("unclosed declaration");
            }
            at_ += 2;
        }
        std::vector<std::pair<std::string, std::string>> open;  // name, id in scope
        bool rootSeen = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Every & in text must start one of the known entities.
            if (c == '&') {
                if (!Entity())
                    return false;
                continue;
            }
            if (c != '<') {
                // Before the root opens and after it closes, only whitespace may appear.
                if (open.empty() && std::isspace(static_cast<unsigned char>(c)) == 0) {
                    return Fail("text outside the root");
                }
                ++at_;
                continue;
            }
            ++at_;
            if (at_ < text_.size() && text_[at_] == '/') {
                ++at_;
                const std::string name = Name();
                Spaces();
                // The end tag must name the innermost open element, with optional whitespace
                // before '>'; "</>" reads an empty name and fails the same way.
                if (open.empty() || open.back().first != name || at_ >= text_.size() ||
                    text_[at_] != '>') {
                    return Fail("mismatched end tag </" + name + ">");
                }
                open.pop_back();
                ++at_;
                continue;
            }
            // Once the root has closed the stack is empty again, so any further start tag is a
            // second root; "<!" or "<?" after the start reach the empty-name failure below.
            if (open.empty() && rootSeen) {
                return Fail("second root");
            }
            rootSeen = true;
            XmlElement element;
            element.name = Name();
            if (element.name.empty()) {
                return Fail("bad tag name");
            }
            element.parentId = open.empty() ? "" : open.back().second;
            while (true) {
                Spaces();
                if (at_ >= text_.size())
                    return Fail("unclosed tag");
                if (text_[at_] == '>' || text_[at_] == '/')
                    break;
                const std::string key = Name();
                // Attributes must be written key="value", with no space around = and double quotes
                // only.
                if (key.empty() || at_ + 1 >= text_.size() || text_[at_] != '=' ||
                    text_[at_ + 1] != '"') {
                    return Fail("bad attribute in <" + element.name + ">");
                }
                at_ += 2;
                const std::size_t start = at_;
                while (at_ < text_.size() && text_[at_] != '"') {
                    if (text_[at_] == '<')
                        return Fail("'<' in an attribute");
                    if (text_[at_] == '&') {
                        if (!Entity())
                            return false;
                    } else {
                        ++at_;
                    }
                }
                if (at_ >= text_.size())
                    return Fail("unclosed attribute");
                // The value is kept raw with its entities unresolved; emplace refuses a key
                // already present.
                if (!element.attributes.emplace(key, text_.substr(start, at_ - start)).second) {
                    return Fail("repeated attribute " + key);
                }
                ++at_;
            }
            // The attribute loop stops only on '>' or '/', so a '/' must be followed at once by
            // '>'.
            const bool selfClosing = text_[at_] == '/';
            at_ += selfClosing ? 1 : 0;
            if (at_ >= text_.size() || text_[at_] != '>')
                return Fail("bad tag end");
            ++at_;
            // An element's own id becomes the scope for its children; without one it passes on its
            // parent's.
            const auto id = element.attributes.find("id");
            const std::string scope =
                id != element.attributes.end() ? id->second : element.parentId;
            elements_.push_back(std::move(element));
            if (!selfClosing) {
                // element has been moved into elements_, so the name is read back from there.
                open.emplace_back(elements_.back().name, scope);
            }
        }
        if (!open.empty())
            return Fail("unclosed <" + open.back().first + ">");
        // Empty text, or a declaration alone, ends here.
        if (!rootSeen)
            return Fail("no root");
        return true;
    }

    const std::string& text_;
    std::size_t at_ = 0;
    bool ok_ = false;
    std::string problem_;
    std::vector<XmlElement> elements_;
};

}  // namespace kelvane::testing
