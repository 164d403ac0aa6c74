// Internal to app/ (and its tests): an initialisation file's text, read
// through SimpleIni and changed key by key with every other byte kept.
//
// SimpleIni is the one reader: it decides what a section, an entry, a
// comment and a name are (names compare without regard to ASCII case; the
// first entry of a duplicated key is the one read; a section's blocks are one
// section), and which line each key is read from.  SimpleIni's own writer
// cannot be used, because it writes the whole file again in its own layout
// (blank lines, lines it skips and comments after the last entry dropped,
// blocks merged, "key = value" spacing, its line ends).  So a change is
// one thin step on the text beside it: the bytes of the value SimpleIni read
// are replaced in place, or a new line is put where the section's entries
// end, and the text is parsed again.  Everything else stays byte for byte:
// comments in any encoding, blank lines, lines SimpleIni skips, other
// sections and keys and their order, a UTF-8 byte-order mark, the line ends.
//
// Where a change goes:
// - an existing key: what follows its '=' up to the line end, its value;
//   the spaces after '=' are kept when spaces stand before it too
//   ("key = 1" becomes "key = 5", "key= 1" becomes "key=5");
// - a new key: a line after the section's last entry before another
//   section's lines begin (after its header when it has no entry there);
// - a new section: at the end of the file, its header and the key.
// New lines end as the file's first line does (CR LF, CR or LF; LF in a file
// of one line), and a last line without its line end is given one first.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace app {

class IniDocument {
  public:
    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Parses `text`, the file's bytes; false when SimpleIni cannot.  SimpleIni
    // reads up to a NUL byte, so a text holding one is read up to it
    // (holdsNul()).
    bool load(std::string text);
    const std::string& text() const { return text_; }
    bool holdsNul() const { return text_.find('\0') != std::string::npos; }

    // The value of `key` in `section` as SimpleIni reads it (white space
    // around it removed); nothing when the section or the key is absent.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

    // Sets the value of `key` in `section` as described above, creating the
    // key or the section.  False, the text unchanged, when the key's place
    // cannot be found in the text (a text holding a NUL byte, or a name or
    // value that holds a line end).
    bool set(const std::string& section, const std::string& key, const std::string& value);

  private:
    class Parsed;
    std::string text_;
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace app
