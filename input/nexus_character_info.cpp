#include "input/nexus_blocks.h"

#include <map>

#include "core/character_list.h"
#include "core/ascii_case.h"

namespace kelvoran {
namespace {

constexpr std::string_view kAssumptionsCommandsRead[] = {"CHARSET", "TYPESET", "EXSET",   "CTYPE",   "OPTIONS",
                                                         "EXCLUDE", "INCLUDE", "END", "ENDBLOCK"};
// The format's other commands of these blocks: none of them is a slip.
constexpr std::string_view kAssumptionsCommandsSkipped[] = {
    "TAXSET", "STATESET", "TREESET", "WTSET",    "CHARPARTITION", "TAXPARTITION", "TREEPARTITION",
    "USERTYPE", "CODONPOSSET", "CODESET", "ANCSTATES", "TITLE", "LINK", "BLOCKID"};
constexpr BlockCommands kAssumptionsCommands{kAssumptionsCommandsRead, kAssumptionsCommandsSkipped};

}  // namespace

class CharacterInfoReader::Impl : public NexusCommands {
public:
    Impl(NexusTokenizer& tokenizer, bool typesUnused, std::ostream& err)
        : NexusCommands(tokenizer), typesUnused_(typesUnused), err_(err) {}

    // A list of characters up to ";" (or, with stopAtComma, up to ","):
    // numbers, ranges "3-7" or "3-." with "\step", "." and set names. An
    // empty one is said: it declares nothing.
    CharacterList readCharacterList(const std::string& where, bool stopAtComma) {
        std::vector<ListToken> tokens;
        std::vector<NexusToken> read;
        for (;;) {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd) tokenizer_.fail(where + " has no ';'", token.position);
            if (token.isPunctuation(';') || (stopAtComma && token.isPunctuation(','))) {
                tokenizer_.putBack();
                break;
            }
            const bool mark = token.isPunctuation('-') || token.isPunctuation('\\');
            if (token.punctuation && !mark) {
                tokenizer_.fail("unexpected " + token.quotedForMessage() + " in the list of " + where, token.position);
            }
            tokens.push_back({token.text, mark, token.quoted});
            read.push_back(token);
        }
        if (tokens.empty()) {
            const NexusPosition end = tokenizer_.current().position;
            err_ << "Warning: " << where << " has an empty list of characters (line " << end.line << ", column "
                 << end.column << ")" << std::endl;
        }
        return parseCharacterList(tokens, [&](ListProblem problem, std::size_t i) -> Failure {
            const NexusPosition at = i < read.size() ? read[i].position : tokenizer_.current().position;
            const std::string found = i < read.size() ? read[i].quotedForMessage() : tokenizer_.current().quotedForMessage();
            std::string reason;
            switch (problem) {
                case ListProblem::UnexpectedMark: reason = "unexpected " + found + " in the list of " + where; break;
                case ListProblem::NoRangeEnd: reason = "expected the end of a range, found " + found; break;
                case ListProblem::BadStep: reason = "expected a number for a range step, found " + found; break;
                case ListProblem::ZeroStep: reason = "a range step must be at least 1"; break;
            }
            // Said as the tokenizer says every failure in a block.
            tokenizer_.fail(reason, at);
        });
    }

    struct PendingList {
        CharacterList list;
        NexusPosition at;
        // What the failure of the list says besides (the block's note).
        std::string note;
    };
    PendingList pendingList(CharacterList list, NexusPosition at) const { return {std::move(list), at, tokenizer_.blockNote()}; }
    struct TypeAssignment {
        bool ordered;
        PendingList characters;
    };
    struct SelectionStep {
        bool exclude;
        PendingList characters;
        // A program's EXCLUDE or INCLUDE, which may name what only that
        // program knows ("exclude constant"): not applied, with a warning,
        // rather than refusing the file.
        bool programCommand = false;
    };

    // "ord", "ordered", "unord", "unordered"; any other type is remembered
    // as the reason the file's types cannot be used.
    std::optional<bool> typeNamed(const NexusToken& name) {
        if (namesOrderedType(name)) return true;
        if (isTypeName(name, "UNORD") || isTypeName(name, "UNORDERED")) return false;
        if (typeProblem_.empty()) {
            typeProblem_ = problemMessage("character type " + name.quotedForMessage() +
                                              " is not supported (only ordered and unordered)",
                                          name.position);
        }
        return std::nullopt;
    }

    // A type's name, quoted ('ord') or not, in any case.
    static bool isTypeName(const NexusToken& token, std::string_view name) {
        return !token.punctuation && equalIgnoringCase(token.text, name);
    }
    static bool namesOrderedType(const NexusToken& token) {
        return isTypeName(token, "ORD") || isTypeName(token, "ORDERED");
    }

    // "[*] name [(...)] =" of CHARSET, TYPESET and EXSET.
    struct SetHeader {
        bool isDefault = false;  // "*"
        bool vector = false;     // "(VECTOR)": one entry per character, not a list
    };
    SetHeader readSetHeader(const NexusToken& command) {
        SetHeader header;
        const NexusToken* token = &tokenizer_.next();
        if (token->isPunctuation('*')) {
            header.isDefault = true;
            token = &tokenizer_.next();
        }
        if (token->atEnd || token->punctuation) {
            tokenizer_.fail("expected a name after " + command.text + ", found " + token->quotedForMessage(),
                            token->position);
        }
        lastSetName_ = token->text;
        if (tokenizer_.next().isPunctuation('(')) {
            // "(STANDARD)", "(CHARACTERS = block)", "(VECTOR)"...
            for (;;) {
                const NexusToken& word = tokenizer_.next();
                if (word.atEnd || word.isPunctuation(';')) {
                    tokenizer_.fail("expected ')' in " + command.text + ", found " + word.quotedForMessage(),
                                    word.position);
                }
                if (word.isPunctuation(')')) break;
                if (word.is("VECTOR")) header.vector = true;
            }
        } else {
            tokenizer_.putBack();
        }
        expectPunctuation('=', "in " + command.text);
        return header;
    }

    // "type: list, type: list ;" of CTYPE and TYPESET.
    void readTypeAssignments(const NexusToken& command, bool apply) {
        for (;;) {
            const NexusToken typeName = tokenizer_.next();
            if (typeName.atEnd || typeName.punctuation) {
                tokenizer_.fail("expected a character type in " + command.text + ", found " + typeName.quotedForMessage(),
                                typeName.position);
            }
            expectPunctuation(':', "after a character type");
            const NexusPosition at = tokenizer_.position();
            CharacterList list = readCharacterList(command.text, true);
            const bool namesOrdered = namesOrderedType(typeName);
            if (!apply && namesOrdered) noteOrderedCharacters();
            const std::optional<bool> ordered = apply ? typeNamed(typeName) : std::nullopt;
            if (ordered) {
                types_.push_back({*ordered, pendingList(std::move(list), at)});
            }
            if (tokenizer_.next().isPunctuation(';')) return;
        }
    }

    void readOptions(const NexusToken& command) {
        for (;;) {
            const NexusToken word = tokenizer_.next();
            if (word.atEnd) tokenizer_.fail("command " + command.text + " has no ';'", command.position);
            if (word.isPunctuation(';')) return;
            if (!word.is("DEFTYPE")) continue;
            expectPunctuation('=', "after DEFTYPE");
            const NexusToken value = tokenizer_.next();
            if (const std::optional<bool> ordered = typeNamed(value)) defaultOrdered_ = *ordered;
        }
    }

    // ASSUMPTIONS, SETS, PAUP and MRBAYES blocks: CHARSET, CTYPE, the default
    // TYPESET and EXSET, OPTIONS DEFTYPE, and the EXCLUDE and INCLUDE of the
    // programs' blocks. Every other command is stepped over.
    void readAssumptionsBlock(const NexusToken& block) {
        const bool programBlock = block.is("PAUP") || block.is("MRBAYES");
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                expectPunctuation(';', "after END");
                return;
            }
            if (command->is("CHARSET") || command->is("TYPESET") || command->is("EXSET")) {
                const SetHeader header = readSetHeader(*command);
                const bool used = command->is("CHARSET") || header.isDefault;
                if (header.vector || !used) {
                    // Only the default TYPESET and EXSET apply; sets written
                    // as vectors are not read (naming one fails as unknown).
                    if (header.vector && header.isDefault && command->is("TYPESET") && typeProblem_.empty()) {
                        typeProblem_ = problemMessage("TYPESET (VECTOR) is not supported", command->position);
                    }
                    if (header.vector && header.isDefault && command->is("EXSET")) {
                        tokenizer_.fail("EXSET (VECTOR) is not supported", command->position);
                    }
                    if (command->is("TYPESET") && !header.vector) {
                        readTypeAssignments(*command, false);
                    } else {
                        skipCommand(*command);
                    }
                    continue;
                }
                if (command->is("TYPESET")) {
                    readTypeAssignments(*command, true);
                    continue;
                }
                const std::string key = characterSetKey(lastSetName_);
                const NexusPosition at = tokenizer_.position();
                CharacterList list = readCharacterList(command->text, false);
                tokenizer_.next();  // ";"
                if (command->is("CHARSET")) {
                    charsets_.push_back({key, pendingList(std::move(list), at)});
                } else {
                    selection_.push_back({true, pendingList(std::move(list), at)});
                }
            } else if (command->is("CTYPE")) {
                readTypeAssignments(*command, true);
            } else if (programBlock && (command->is("EXCLUDE") || command->is("INCLUDE"))) {
                const NexusPosition at = tokenizer_.position();
                CharacterList list = readCharacterList(command->text, false);
                tokenizer_.next();
                selection_.push_back({command->is("EXCLUDE"), pendingList(std::move(list), at), true});
            } else if (command->is("OPTIONS")) {
                readOptions(*command);
            } else {
                skipUnknownCommand(*command, kAssumptionsCommands);
            }
        }
    }

    // The sets, types and exclusions resolved against the matrix read.
    NexusCharacterInfo resolve(std::int64_t count) {
        NexusCharacterInfo info;
        // A set may name the sets defined before it.
        for (const auto& [key, pending] : charsets_) info.characterSets[key] = resolvePending(pending, count, info.characterSets);
        info.ordered.assign(static_cast<std::size_t>(count), defaultOrdered_);
        info.declaresOrdered = defaultOrdered_;
        info.typeProblem = typeProblem_;
        info.orderedUnusedWarned = warnedOrdered_;
        for (const TypeAssignment& assignment : types_) {
            std::vector<bool> chosen;
            try {
                chosen = resolvePending(assignment.characters, count, info.characterSets);
            } catch (const Failure& failure) {
                // Used only when the file's types are: kept as the reason.
                if (info.typeProblem.empty()) info.typeProblem = failure.message;
                // Which characters it meant is unknown: said whatever is chosen.
                if (assignment.ordered) info.orderedUnresolved = true;
                continue;
            }
            for (std::size_t c = 0; c < chosen.size(); ++c) {
                if (chosen[c]) info.ordered[c] = assignment.ordered;
            }
            if (assignment.ordered) info.declaresOrdered = true;
        }
        info.excluded.assign(static_cast<std::size_t>(count), false);
        for (const SelectionStep& step : selection_) applySelection(step, count, info);
        return info;
    }

    // A list resolved against the matrix; one that cannot be resolved throws
    // the NEXUS failure at the list's place. fatal: also the run's end
    // (sets and exclusions, which are always used).
    std::vector<bool> resolvePending(const PendingList& pending, std::int64_t count,
                                     const std::map<std::string, std::vector<bool>>& sets) {
        return resolveCharacterList(
            pending.list, count,
            [&](std::string_view name) {
                const auto found = sets.find(characterSetKey(name));
                return found == sets.end() ? nullptr : &found->second;
            },
            [&](const std::string& reason) {
                lastResolveProblem_ = pending.note.empty() ? reason : reason + "; " + pending.note;
                return failureAt(lastResolveProblem_, pending.at);
            });
    }

    // A program's EXCLUDE or INCLUDE that cannot be resolved is not applied,
    // with a warning; an EXSET that cannot be ends the run.
    void applySelection(const SelectionStep& step, std::int64_t count, NexusCharacterInfo& info) {
        std::vector<bool> chosen;
        try {
            chosen = resolvePending(step.characters, count, info.characterSets);
        } catch (const Failure&) {
            if (!step.programCommand) throw;
            err_ << "Warning: " << (step.exclude ? "EXCLUDE" : "INCLUDE") << " is not applied: " << lastResolveProblem_
                 << " (line " << step.characters.at.line << ", column " << step.characters.at.column << ")" << std::endl;
            return;
        }
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            if (chosen[c]) info.excluded[c] = step.exclude;
        }
    }


    // Steps over a block, watching for declarations of ordered characters
    // ("CTYPE ord: 1-3", "TYPESET * x = ord: 2 5", "OPTIONS DEFTYPE=ord"),
    // which are not used there. Whether the block holds a MATRIX.
    bool skipBlock(const NexusToken& block) {
        bool hasMatrix = false;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                expectPunctuation(';', "after END");
                return hasMatrix;
            }
            if (command->is("MATRIX")) hasMatrix = true;
            const bool typeCommand = command->is("CTYPE") || command->is("TYPESET");
            const bool options = command->is("OPTIONS");
            bool previousWasOrdered = false;
            bool previousWasDeftypeEquals = false;
            bool previousWasDeftype = false;
            tokenizer_.setSkipping(true);
            for (;;) {
                const NexusToken& token = tokenizer_.next();
                if (token.atEnd) tokenizer_.fail("command " + command->text + " has no ';'", command->position);
                if (token.isPunctuation(';')) break;
                const bool ordered = token.is("ORD") || token.is("ORDERED");
                if (typeCommand && previousWasOrdered && token.isPunctuation(':')) warnOrderedUnused();
                if (options && previousWasDeftypeEquals && ordered) warnOrderedUnused();
                previousWasDeftypeEquals = previousWasDeftype && token.isPunctuation('=');
                previousWasDeftype = token.is("DEFTYPE");
                previousWasOrdered = ordered;
            }
            tokenizer_.setSkipping(false);
        }
    }

    // Ordered characters declared in a set that is never used (a TYPESET
    // other than the default): said when the user chose a kind. Those of the
    // types used are said by warnOrderedUnused once the characters are chosen.
    void noteOrderedCharacters() {
        if (typesUnused_) warnOrderedUnused();
    }

    void warnOrderedUnused() {
        if (!warnedOrdered_) {
            err_ << kOrderedUnusedWarning << std::endl;
        }
        warnedOrdered_ = true;
    }

private:
    const bool typesUnused_;
    std::ostream& err_;
    bool warnedOrdered_ = false;
    std::string lastSetName_;
    std::string lastResolveProblem_;
    std::vector<std::pair<std::string, PendingList>> charsets_;
    std::vector<TypeAssignment> types_;
    std::vector<SelectionStep> selection_;
    bool defaultOrdered_ = false;
    std::string typeProblem_;
};

CharacterInfoReader::CharacterInfoReader(NexusTokenizer& tokenizer, bool typesUnused, std::ostream& err)
    : impl_(std::make_unique<Impl>(tokenizer, typesUnused, err)) {}
CharacterInfoReader::~CharacterInfoReader() = default;
void CharacterInfoReader::readAssumptionsBlock(const NexusToken& block) { impl_->readAssumptionsBlock(block); }
void CharacterInfoReader::readOptions(const NexusToken& command) { impl_->readOptions(command); }
bool CharacterInfoReader::skipBlock(const NexusToken& block) { return impl_->skipBlock(block); }
NexusCharacterInfo CharacterInfoReader::resolve(std::int64_t count) { return impl_->resolve(count); }

}  // namespace kelvoran
