// kelvoran._kelvoran: the library for Python. The package's __init__.py turns
// what these functions return into its result objects and its Error.
//
// Every keyword of kelvoran.convert and kelvoran.statements is one row of
// kKeywords: its name, its default (a Python expression) and how it sets
// ConvertOptions.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <kelvoran/kelvoran.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cancellable_run.h"

namespace py = pybind11;
using kelvoran::ConvertOptions;
using kelvoran_python::ListedRun;
using kelvoran_python::runCancellable;

namespace {

// Text as the file system and the console hold it, in bytes: str is encoded
// as os.fsencode does (names that are not UTF-8 come back unchanged), bytes
// and os.PathLike are taken as they are. A str that cannot be encoded raises
// UnicodeEncodeError, a ValueError.
std::string textOf(py::handle value, const char* keyword) {
    const py::module_ os = py::module_::import("os");
    py::object text;
    try {
        text = os.attr("fspath")(value);
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_TypeError)) throw;
        throw py::type_error(std::string(keyword) + " must be a str, bytes or path");
    }
    if (py::isinstance<py::str>(text)) text = os.attr("fsencode")(text);
    std::string result = py::bytes(text).cast<std::string>();
    if (result.empty()) throw py::value_error(std::string(keyword) + " must not be empty");
    if (result.find('\0') != std::string::npos) throw py::value_error(std::string(keyword) + " holds a NUL character");
    return result;
}

// Text of the library (names, messages, file names) as Python's str, bytes
// that are not UTF-8 kept as os.fsdecode keeps them.
py::str decoded(std::string_view text) {
    PyObject* object = PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(object);
}

py::list decodedList(const std::vector<std::string>& texts) {
    py::list list;
    for (const std::string& text : texts) list.append(decoded(text));
    return list;
}

// A whole number: int, or anything with __index__ (numpy's integers); not a bool.
std::optional<py::int_> wholeNumber(py::handle value) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) return std::nullopt;
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::int_>(index);
}

// One of names (name and value pairs) by its name.
template <typename Value, typename Names>
Value choiceAmong(py::handle value, const char* keyword, const Names& names) {
    std::string known;
    if (py::isinstance<py::str>(value)) {
        const std::string name = value.cast<std::string>();
        for (const auto& [candidate, result] : names) {
            if (name == candidate) return result;
        }
    }
    for (const auto& [candidate, result] : names) {
        known += std::string(known.empty() ? "" : ", ") + '"' + std::string(candidate) + '"';
    }
    throw py::value_error(std::string(keyword) + " must be one of " + known + ", not " + py::repr(value).cast<std::string>());
}

template <typename Value>
Value choice(py::handle value, const char* keyword, std::initializer_list<std::pair<const char*, Value>> names) {
    return choiceAmong<Value>(value, keyword, names);
}

// An input or output kind, by the name its option spells (kelvoran::kInputKindNames).
template <typename Value, std::size_t Count>
Value choice(py::handle value, const char* keyword, const std::array<kelvoran::KindName<Value>, Count>& names) {
    return choiceAmong<Value>(value, keyword, names);
}

template <bool ConvertOptions::*Field>
void flag(ConvertOptions& o, py::handle value, const char* keyword) {
    if (!PyBool_Check(value.ptr())) throw py::type_error(std::string(keyword) + " must be True or False");
    o.*Field = value.ptr() == Py_True;
}

template <std::optional<std::string> ConvertOptions::*Field>
void optionalText(ConvertOptions& o, py::handle value, const char* keyword) {
    if (value.is_none()) o.*Field = std::nullopt;
    else o.*Field = textOf(value, keyword);
}

// A list of characters as "-chars=" takes it: a str ("1 3-7 .", CHARSET
// names), or an iterable of numbers and such strs.
template <std::optional<std::string> ConvertOptions::*Field>
void characterList(ConvertOptions& o, py::handle value, const char* keyword) {
    if (value.is_none()) {
        o.*Field = std::nullopt;
        return;
    }
    std::string list;
    // Bytes would pass as an iterable of numbers: b"1" as character 49.
    const bool bytesLike = PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr());
    if (py::isinstance<py::str>(value)) {
        list = value.cast<std::string>();
    } else if (py::isinstance<py::iterable>(value) && !bytesLike) {
        for (py::handle item : value) {
            const std::optional<py::int_> whole = wholeNumber(item);
            if (!whole && !py::isinstance<py::str>(item)) {
                throw py::type_error(std::string(keyword) + " must hold character numbers or names");
            }
            list += std::string(list.empty() ? "" : " ") + py::str(whole ? py::handle(*whole) : item).cast<std::string>();
        }
    } else {
        throw py::type_error(std::string(keyword) + " must be a str or a list of characters");
    }
    if (list.empty()) throw py::value_error(std::string(keyword) + " must name at least one character");
    o.*Field = list;
}

void inputKind(ConvertOptions& o, py::handle value, const char* keyword) {
    if (value.is_none()) {
        o.inputType = std::nullopt;
        return;
    }
    o.inputType = choice(value, keyword, kelvoran::kInputKindNames);
}

void outputKind(ConvertOptions& o, py::handle value, const char* keyword) {
    o.outputType = choice(value, keyword, kelvoran::kOutputKindNames);
}

// Whole numbers: None keeps the library's default.
template <typename Number, Number ConvertOptions::*Field, int Least, Number Most = std::numeric_limits<Number>::max()>
void number(ConvertOptions& o, py::handle value, const char* keyword) {
    if (value.is_none()) return;
    const std::optional<py::int_> whole = wholeNumber(value);
    if (!whole) throw py::type_error(std::string(keyword) + " must be an int");
    const py::int_ given = *whole;
    if (given < py::int_(Least)) throw py::value_error(std::string(keyword) + " must be at least " + std::to_string(Least));
    try {
        o.*Field = given.cast<Number>();
    } catch (const py::cast_error&) {
        throw py::value_error(std::string(keyword) + " is too large");
    }
    if (o.*Field > Most) throw py::value_error(std::string(keyword) + " must be at most " + std::to_string(Most));
}

void treeSearch(ConvertOptions& o, py::handle value, const char* keyword) {
    using kelvoran::TreeSearch;
    if (value.is_none() || value.ptr() == Py_False) o.tree = TreeSearch::Off;
    else if (value.ptr() == Py_True) o.tree = TreeSearch::Automatic;
    else {
        o.tree = choice<TreeSearch>(value, keyword,
                                    {{"auto", TreeSearch::Automatic}, {"exact", TreeSearch::Exact},
                                     {"heuristic", TreeSearch::Heuristic}});
    }
}

// None, as no format option on the command line: PHYLIP unless another
// output is asked for.
void formats(ConvertOptions& o, py::handle value, const char* keyword) {
    using kelvoran::OutputFormat;
    o.outputs.fill(false);
    if (value.is_none()) return;
    // A single name is taken as one format, not as its letters.
    const py::tuple names = py::isinstance<py::str>(value) ? py::make_tuple(value)
                                                          : py::tuple(py::reinterpret_borrow<py::object>(value));
    for (py::handle name : names) {
        o.setWrites(choice<OutputFormat>(name, keyword,
                                         {{"phy", OutputFormat::Phylip}, {"nex", OutputFormat::Nexus},
                                          {"csv", OutputFormat::Csv}, {"tnt", OutputFormat::Tnt}}),
                    true);
    }
}

struct Keyword {
    const char* name;
    const char* defaultValue;  // a Python expression
    void (*apply)(ConvertOptions&, py::handle, const char*);
};

const Keyword kKeywords[] = {
    {"input", "None", inputKind},
    {"output", "'ob'", outputKind},
    {"formats", "None", formats},
    {"unique", "False", flag<&ConvertOptions::uniquePerStatement>},
    {"fractional_weights", "False", flag<&ConvertOptions::fractionalWeights>},
    {"out_row", "False", flag<&ConvertOptions::outRow>},
    {"pool", "False", flag<&ConvertOptions::pool>},
    {"recoded_only", "False", flag<&ConvertOptions::recodedMatrixOnly>},
    {"outgroup", "None", optionalText<&ConvertOptions::outgroupName>},
    {"outdir", "None", optionalText<&ConvertOptions::outputDir>},
    {"strict", "False", flag<&ConvertOptions::strict>},
    {"ordered", "None", characterList<&ConvertOptions::orderedCharacters>},
    {"chars", "None", characterList<&ConvertOptions::keptCharacters>},
    {"exclude", "None", characterList<&ConvertOptions::excludedCharacters>},
    {"tree", "None", treeSearch},
    {"replicates", "None", number<int, &ConvertOptions::replicates, 1, ConvertOptions::kLargestReplicates>},
    {"max_trees", "None", number<int, &ConvertOptions::maxTrees, 1, ConvertOptions::kLargestMaxTrees>},
    {"ratchet", "None", number<int, &ConvertOptions::ratchet, 0, ConvertOptions::kLargestRatchet>},
    {"seed", "None", number<std::uint64_t, &ConvertOptions::seed, 0>},
    {"bootstrap", "None", number<int, &ConvertOptions::bootstrap, 1>},
    {"jackknife", "None", number<int, &ConvertOptions::jackknife, 1>},
    {"resample_searches", "None", number<int, &ConvertOptions::resampleSearches, 1>},
    {"threads", "None", number<int, &ConvertOptions::threads, 1>},
    {"svg", "False", flag<&ConvertOptions::svg>},
};

ConvertOptions optionsOf(const char* function, py::handle path, const py::dict& keywords) {
    for (auto item : keywords) {
        const std::string name = py::str(item.first);
        bool known = false;
        for (const Keyword& keyword : kKeywords) known = known || name == keyword.name;
        if (!known) throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" + name + "'");
    }
    ConvertOptions options;
    options.inputPath = textOf(path, "path");
    for (const Keyword& keyword : kKeywords) {
        const py::object value = keywords.contains(keyword.name) ? py::object(keywords[keyword.name])
                                                                  : py::eval(keyword.defaultValue);
        keyword.apply(options, value, keyword.name);
    }
    return options;
}

// Keeps what a run reports, apart by stream, for the result.
class CollectedReport : public kelvoran::Report {
public:
    void write(Stream stream, std::string_view text) override {
        (stream == Stream::Out ? out_ : err_).append(text);
    }
    py::list outLines() const { return linesOf(out_); }
    py::list errLines() const { return linesOf(err_); }

private:
    static py::list linesOf(const std::string& text) {
        py::list lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.append(decoded(std::string_view(text).substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }
    std::string out_, err_;
};

py::dict outcome(const kelvoran::Status& status, const CollectedReport& report) {
    py::dict result;
    result["code"] = status.code;
    result["message"] = decoded(status.message);
    result["stdout"] = report.outLines();
    result["stderr"] = report.errLines();
    return result;
}

// What convert and statements share: the options read from the keywords of
// function and checked, and run(options, report) called with the listed
// run's cancel flag set; its status and the outcome dict.
template <typename Run>
std::pair<kelvoran::Status, py::dict> runWithKeywords(ListedRun& listed, const char* function, py::handle path,
                                                      const py::dict& keywords, Run run) {
    ConvertOptions options = optionsOf(function, path, keywords);
    options.cancel = &listed.cancel;
    CollectedReport report;
    const kelvoran::Status status = runCancellable(listed, [&] {
        kelvoran::Status checked = kelvoran::checkOptions(options, report);
        return checked.ok() ? run(options, report) : checked;
    });
    return {status, outcome(status, report)};
}

// Each run stays listed until its result is built: the interpreter's exit
// waits for it that long.
py::dict convertFile(py::handle path, const py::dict& keywords) {
    ListedRun listed;
    kelvoran::ConversionSummary summary;
    bool resampled = false;
    auto [status, result] = runWithKeywords(listed, "convert", path, keywords,
                                            [&](const ConvertOptions& o, CollectedReport& r) {
                                                resampled = o.bootstrap > 0 || o.jackknife > 0;
                                                return kelvoran::convert(o, r, &summary);
                                            });
    if (status.ok()) {
        result["files"] = decodedList(summary.files);
        result["source_characters"] = summary.sourceCharacters;
        result["taxa"] = summary.taxa;
        result["statement_columns"] = summary.statementColumns;
        result["pooled_columns"] = summary.pooledColumns < 0 ? py::object(py::none()) : py::int_(summary.pooledColumns);
        if (summary.searched) {
            py::dict search;
            search["exact"] = summary.exactSearch;
            search["score"] = summary.score;
            search["total"] = summary.total;
            search["fit"] = summary.total > 0 ? summary.score / summary.total : 1.0;
            // The count of optimal trees outgrows 64 bits: Python's int takes it whole.
            search["optimal_trees"] = summary.exactSearch
                                          ? py::object(py::int_(py::str(summary.optimalTreeCount)))
                                          : py::object(py::none());
            search["trees"] = decodedList(summary.trees);
            search["consensus"] = decoded(summary.consensus);
            result["tree"] = search;
        } else {
            result["tree"] = py::none();
        }
        // With resampling: (taxa numbered from 1, frequency, gc) per group.
        if (resampled) {
            py::list support;
            for (const auto& group : summary.support) {
                py::list taxa;
                for (std::int32_t t : group.taxa) taxa.append(t + 1);
                support.append(py::make_tuple(py::tuple(taxa), group.frequency, group.gc));
            }
            result["support"] = support;
        } else {
            result["support"] = py::none();
        }
    }
    return result;
}

// A numpy array that takes over the vector's memory.
template <typename T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
    if (values.empty()) return py::array_t<T>(0);
    auto* held = new std::vector<T>(std::move(values));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(held->size()), held->data(), owner);
}

py::dict listStatements(py::handle path, const py::dict& keywords) {
    // The statements are listed, not searched: a tree asked for here would
    // be passed over in silence.
    if (keywords.contains("tree")) {
        throw py::type_error("statements() does not search trees: use convert(..., tree=...)");
    }
    ListedRun listed;
    kelvoran::StatementTable table;
    auto [status, result] = runWithKeywords(listed, "statements", path, keywords,
                                            [&](const ConvertOptions& o, CollectedReport& r) {
                                                return kelvoran::listStatements(o, r, table);
                                            });
    if (status.ok()) {
        result["taxon_names"] = decodedList(table.taxonNames);
        result["pair_first"] = arrayOf(std::move(table.pairFirst));
        result["pair_second"] = arrayOf(std::move(table.pairSecond));
        result["third"] = arrayOf(std::move(table.third));
        result["character"] = arrayOf(std::move(table.sourceCharacter));
        result["weight"] = arrayOf(std::move(table.weight));
    }
    return result;
}

}  // namespace

PYBIND11_MODULE(_kelvoran, module) {
    module.doc() = "The kelvoran library; use the kelvoran package.";
    py::list keywords;
    for (const Keyword& keyword : kKeywords) keywords.append(py::make_tuple(keyword.name, py::eval(keyword.defaultValue)));
    module.attr("KEYWORDS") = keywords;
    module.attr("VERSION") = std::string(kelvoran::version());
    module.def("convert", &convertFile, py::arg("path"), py::arg("keywords"));
    module.def("statements", &listStatements, py::arg("path"), py::arg("keywords"));
    kelvoran_python::defineCancellation(module);
}
