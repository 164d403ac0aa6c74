// Reading SQLite 2 CREATE TABLE and CREATE INDEX texts: a small tokenizer
// (words, quoted names, strings, numbers, punctuation, comments skipped) and
// just enough of the grammar to find column names, declared types and the
// primary key.  Constraints and defaults are skipped: the import enforces
// nothing.
#include "db/sqlite2/schema.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace sqliteplus::sqlite2 {
namespace {

// Word covers keywords and bare names alike. The tokenizer does not tell them apart; the parser
// decides by asking is() or isName() at each position.
enum class Kind { Word, Quoted, String, Number, Punct };

// A token is a view into the SQL text passed to tokenize(), so that text must stay alive as long
// as its tokens are in use.
struct Token {
    Kind kind;
    std::string_view raw;  // as written, quotes included

    // Only the token's side is upper-cased, so `word` must be given in capitals. A quoted
    // "PRIMARY" never matches, which lets quoted names spell keywords.
    bool is(std::string_view word) const {
        if (kind != Kind::Word || raw.size() != word.size()) return false;
        for (size_t i = 0; i < raw.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(raw[i])) != word[i]) return false;
        return true;
    }
    bool isPunct(char c) const { return kind == Kind::Punct && raw.size() == 1 && raw[0] == c; }
    // Keywords pass as names too, so callers that must stop at one have to test is() first. A
    // single-quoted string is also accepted as a name.
    bool isName() const {
        return kind == Kind::Word || kind == Kind::Quoted || kind == Kind::String;
    }
};

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays in one token.
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '"' || c == '\'' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            size_t j = i + 1;
            for (;;) {
                if (j >= n) throw SchemaError("unterminated quoted text");
                if (sql[j] == close) {
                    // A doubled closing quote is content, not the end: 'it''s' is one token.
                    // Brackets have no such escape, so the first ']' ends the name.
                    if (close != ']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Both quotes stay in the view, so a quoted token has at least two characters;
            // dequote() relies on that when it strips them.
            tokens.push_back({c == '\'' ? Kind::String : Kind::Quoted, sql.substr(i, j + 1 - i)});
            i = j + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n &&
                                       std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            // Letters are taken along with digits and dots, so 1e5 is one token, while 1e+5
            // becomes the three tokens 1e, + and 5.
            size_t j = i;
            while (j < n && (isWordChar(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
            tokens.push_back({Kind::Number, sql.substr(i, j - i)});
            i = j;
        } else if (isWordChar(c)) {
            size_t j = i;
            while (j < n && isWordChar(static_cast<unsigned char>(sql[j]))) ++j;
            tokens.push_back({Kind::Word, sql.substr(i, j - i)});
            i = j;
        } else {
            tokens.push_back({Kind::Punct, sql.substr(i, 1)});
            ++i;
        }
    }
    return tokens;
}

// The name a token stands for: quotes removed, doubled quotes made single.
std::string dequote(const Token& t) {
    if (t.kind != Kind::Quoted && t.kind != Kind::String) return std::string(t.raw);
    const char close = t.raw.front() == '[' ? ']' : t.raw.front();
    std::string out;
    std::string_view inner = t.raw.substr(1, t.raw.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        // Copies the first quote of a pair and steps over the second: the inner text a""b gives
        // a"b.
        if (close != ']' && inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
    }
    return out;
}

// A cursor over the token list. The accept functions move only on a match and report it, the
// expect functions throw SchemaError on a mismatch, and running off the end throws from peek().
// The list never changes after construction, so references from peek() and take() stay valid while
// the cursor moves.
class Parser {
  public:
    explicit Parser(std::string_view sql) : tokens_(tokenize(sql)) {}

    bool atEnd() const { return pos_ >= tokens_.size(); }
    const Token& peek() const {
        if (atEnd()) throw SchemaError("the statement ends too early");
        return tokens_[pos_];
    }
    const Token& take() {
        const Token& t = peek();
        ++pos_;
        return t;
    }
    bool accept(std::string_view word) {
        if (!atEnd() && peek().is(word)) return ++pos_, true;
        return false;
    }
    bool acceptPunct(char c) {
        if (!atEnd() && peek().isPunct(c)) return ++pos_, true;
        return false;
    }
    void expect(std::string_view word) {
        if (!accept(word)) throw SchemaError("expected " + std::string(word));
    }
    void expectPunct(char c) {
        if (!acceptPunct(c)) throw SchemaError(std::string("expected ") + c);
    }
    std::string name() {
        const Token& t = take();
        if (!t.isName()) throw SchemaError("expected a name, found " + std::string(t.raw));
        return dequote(t);
    }
    // A possibly qualified name: the part after the last dot.
    std::string qualifiedName() {
        // Each further part replaces the one before, so main.t yields t.
        std::string n = name();
        while (acceptPunct('.')) n = name();
        return n;
    }

    // The tokens up to the next ',' or ')' outside parentheses; the
    // delimiter stays.
    std::vector<Token> element() {
        std::vector<Token> out;
        int depth = 0;
        for (;;) {
            const Token& t = peek();
            // Tested before the depth changes, so a ')' that closes an inner parenthesis is kept
            // and the depth cannot go negative. From "a DECIMAL(10,2), b" the first element is a
            // DECIMAL(10,2): its inner comma is met at depth 1. Text that ends before a delimiter
            // throws from peek().
            if (depth == 0 && (t.isPunct(',') || t.isPunct(')'))) return out;
            if (t.isPunct('(')) ++depth;
            if (t.isPunct(')')) --depth;
            out.push_back(take());
        }
    }

    // The column names of "( name [ASC|DESC], ... )".
    std::vector<std::string> nameList() {
        std::vector<std::string> names;
        expectPunct('(');
        do {
            names.push_back(name());
            if (!accept("ASC")) accept("DESC");
            if (accept("COLLATE")) name();
        } while (acceptPunct(','));
        expectPunct(')');
        return names;
    }

  private:
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// Words that end a column's type and start its constraints.
bool startsConstraint(const Token& t) {
    // These must be in capitals, as Token::is() folds only the token's side.
    for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                          "REFERENCES", "COLLATE", "DEFERRABLE"})
        if (t.is(w)) return true;
    return false;
}

// Looks at an element's first token only. An unquoted column name such as check is therefore read
// as a constraint, while "check" in quotes is a column.
bool startsTableConstraint(const Token& t) {
    return t.is("CONSTRAINT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("CHECK") ||
           t.is("FOREIGN");
}

// Works on the tokens of one element, with `from` at the opening parenthesis. Whatever follows the
// closing one, such as a conflict clause, is ignored.
std::vector<std::string> namesIn(const std::vector<Token>& tokens, size_t from) {
    std::vector<std::string> names;
    size_t i = from;
    if (i >= tokens.size() || !tokens[i].isPunct('(')) throw SchemaError("expected (");
    for (++i; i < tokens.size() && !tokens[i].isPunct(')'); ++i) {
        const Token& t = tokens[i];
        if (t.isPunct(',') || t.is("ASC") || t.is("DESC")) continue;
        if (!t.isName()) throw SchemaError("expected a column name, found " + std::string(t.raw));
        names.push_back(dequote(t));
    }
    return names;
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isTextType(std::string_view type) {
    std::string lower;
    for (char c : type) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A match anywhere in the type counts: VARCHAR(255) contains "char" and is text, INTEGER
    // contains none of the words and is numeric.
    for (const char* word : {"blob", "char", "clob", "text"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// Long because a CREATE TABLE is read in one pass over its elements: the
// table constraints, each column's name, type and constraints, and the row
// id key chosen at the end share the PRIMARY KEY bookkeeping of that pass.
TableDefinition parseCreateTable(std::string_view sql) {
    Parser p(sql);
    p.expect("CREATE");
    if (!p.accept("TEMP")) p.accept("TEMPORARY");
    p.expect("TABLE");
    TableDefinition table;
    table.name = p.qualifiedName();
    if (p.accept("AS")) throw SchemaError("a table made by a SELECT has no column list");
    p.expectPunct('(');
    std::vector<int> keyColumns;        // columns named PRIMARY KEY in their own definition
    std::vector<std::string> keyNames;  // names of a PRIMARY KEY(...) constraint
    // Counts both forms of PRIMARY KEY, so that two clauses in one table rule out a row id column
    // below.
    int keyClauses = 0;
    size_t keyIndex = 0;  // the PRIMARY KEY's entry in constraintIndexes
    do {
        std::vector<Token> e = p.element();
        // Reached for "()" and for two commas in a row. It must come before e[0] is read.
        if (e.empty()) throw SchemaError("an empty column definition");
        size_t i = 0;
        if (startsTableConstraint(e[0])) {
            // Steps over CONSTRAINT and its name to the word that tells the kind. CHECK and
            // FOREIGN KEY match neither branch and are dropped.
            if (e[0].is("CONSTRAINT")) i = 2;
            if (i < e.size() && e[i].is("PRIMARY")) {
                if (i + 1 >= e.size() || !e[i + 1].is("KEY")) throw SchemaError("expected KEY");
                keyNames = namesIn(e, i + 2);
                ++keyClauses;
                keyIndex = table.constraintIndexes.size();
                table.constraintIndexes.push_back(keyNames);
            } else if (i < e.size() && e[i].is("UNIQUE")) {
                table.constraintIndexes.push_back(namesIn(e, i + 1));
            }
            // In a do-while loop this jumps to the condition, so the comma after the constraint is
            // still consumed.
            continue;
        }
        Column column;
        if (!e[0].isName())
            throw SchemaError("expected a column name, found " + std::string(e[0].raw));
        column.name = dequote(e[0]);
        // Type words are joined without spaces: DOUBLE PRECISION becomes DOUBLEPRECISION. A
        // number, punctuation or constraint word ends the type.
        for (i = 1; i < e.size() && e[i].isName() && !startsConstraint(e[i]); ++i)
            column.type += e[i].raw;
        if (i < e.size() && e[i].isPunct('(') && !column.type.empty()) {
            for (; i < e.size(); ++i) {
                column.type += e[i].raw;
                if (e[i].isPunct(')')) {
                    ++i;
                    break;
                }
            }
        }
        // Set before the constraints are read, so that a COLLATE clause can override it.
        column.text = isTextType(column.type);
        for (; i < e.size(); ++i) {
            if (e[i].is("PRIMARY") && i + 1 < e.size() && e[i + 1].is("KEY")) {
                // The column is appended only at the end of this pass, so the current size is the
                // index it will get.
                keyColumns.push_back(static_cast<int>(table.columns.size()));
                ++keyClauses;
                keyIndex = table.constraintIndexes.size();
                table.constraintIndexes.push_back({column.name});
            } else if (e[i].is("UNIQUE")) {
                table.constraintIndexes.push_back({column.name});
            } else if (e[i].is("COLLATE") && i + 1 < e.size() && e[i + 1].isName()) {
                column.text = isTextType(dequote(e[i + 1]));
            } else if (e[i].is("DEFAULT") && i + 1 < e.size()) {
                // Without the skip, a bare word used as the default, such as UNIQUE, would be
                // taken for a constraint and add an index.
                ++i;  // the default value is never a constraint word
            }
        }
        for (const Column& other : table.columns)
            if (equalsNoCase(other.name, column.name))
                throw SchemaError("column " + column.name + " is defined twice");
        table.columns.push_back(std::move(column));
    } while (p.acceptPunct(','));
    p.expectPunct(')');
    if (table.columns.empty()) throw SchemaError("a table without columns");
    if (keyClauses == 1) {
        int key = -1;
        if (keyColumns.size() == 1) {
            key = keyColumns[0];
        } else if (keyNames.size() == 1) {
            // The lookup waits until all elements are read, when every column is known. A name
            // that matches no column leaves `key` at -1.
            for (size_t c = 0; c < table.columns.size(); ++c)
                if (equalsNoCase(table.columns[c].name, keyNames[0])) key = static_cast<int>(c);
        }
        // The whole joined type must match, so INT or INTEGER(4) does not make a row id column.
        if (key >= 0 && equalsNoCase(table.columns[key].type, "INTEGER")) {
            table.rowidColumn = key;
            // The row id key has no index of its own, and leaving its entry would shift the
            // numbers of later ones. For (a UNIQUE, b INTEGER PRIMARY KEY, c UNIQUE) the list is
            // {a}, {b}, {c} with keyIndex 1; erasing leaves {a}, {c}, so c's index is number 2.
            table.constraintIndexes.erase(table.constraintIndexes.begin() +
                                          static_cast<std::ptrdiff_t>(keyIndex));
        }
    }
    return table;
}

IndexDefinition parseCreateIndex(std::string_view sql) {
    Parser p(sql);
    p.expect("CREATE");
    // Accepted but not recorded: the definition does not say whether the index is unique.
    p.accept("UNIQUE");
    p.expect("INDEX");
    IndexDefinition index;
    index.name = p.qualifiedName();
    p.expect("ON");
    index.table = p.qualifiedName();
    index.columns = p.nameList();
    return index;
}

bool isCreateView(std::string_view sql) {
    try {
        // The whole text is tokenized here, so an unterminated quote anywhere in it gives false
        // even after CREATE VIEW.
        Parser p(sql);
        return p.accept("CREATE") && p.accept("VIEW");
    } catch (const SchemaError&) {
        return false;
    }
}

std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        // Doubles a quote inside the name, the reverse of dequote(): a"b becomes "a""b".
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace sqliteplus::sqlite2
