#include "WindowOptions.h"

#include <QCommandLineParser>
#include <charconv>
#include <limits>
#include <string>

namespace kelvane {

namespace {

const QString SeedAccepts =
    QStringLiteral("a whole number from 0 to %1").arg(std::numeric_limits<std::uint32_t>::max());
const QString ZoomAccepts =
    QStringLiteral("a whole number from 1 to %1").arg(WindowOptions::MaxZoom);

// Digits only: no sign, no spaces, no base prefix, nothing after the number.
template <typename Number>
std::optional<Number> WholeNumber(const QString& text) {
    const std::string digits = text.toStdString();
    Number value = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || digits.front() == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The program's options, in one parser for both readings.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption seed{QStringLiteral("seed"), {}, QStringLiteral("N")};
    QCommandLineOption graph{QStringLiteral("graph")};
    QCommandLineOption zoom{QStringLiteral("zoom"), {}, QStringLiteral("N")};
    QCommandLineParser parser;

    explicit Options(const QStringList& arguments) {
        parser.addOptions({help, version, seed, graph, zoom});
        // "-bogus" is one unknown option, not six unknown letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Unknown options (Qt's own among them, at the first reading) are no error here: the
        // result is read anyway.
        parser.parse(arguments);
    }
};

// An option that takes a value, given as the last argument: the parser reports no value.
bool WithoutValue(const QStringList& arguments, const QString& name) {
    return !arguments.isEmpty() && arguments.back() == QStringLiteral("--") + name;
}

// The value of an option that may be given once: a refusal when it is given more often,
// has no value or one `read` cannot take.
template <typename Number>
std::optional<Number> ReadOnce(const Options& options, const QCommandLineOption& option,
                               const QStringList& arguments, const QString& accepts,
                               QString& refusal) {
    const QString name = QStringLiteral("--") + option.names().front();
    const QStringList values = options.parser.values(option);
    if (values.size() > 1) {
        refusal = QStringLiteral("%1 is given %2 times; give it once").arg(name).arg(values.size());
    } else if (values.size() == 1) {
        const std::optional<Number> value = WholeNumber<Number>(values.front());
        if (!value) {
            refusal = QStringLiteral("%1 takes %2, not '%3'").arg(name, accepts, values.front());
        }
        return value;
    } else if (WithoutValue(arguments, option.names().front())) {
        refusal = QStringLiteral("%1 needs a value: %2").arg(name, accepts);
    }
    return std::nullopt;
}

}  // namespace

WindowOptions WindowOptions::Read(const QStringList& arguments) {
    const Options parsed(arguments);
    WindowOptions options;
    options.help = parsed.parser.isSet(parsed.help);
    options.version = parsed.parser.isSet(parsed.version);
    options.graph = parsed.parser.isSet(parsed.graph);
    options.seed =
        ReadOnce<std::uint32_t>(parsed, parsed.seed, arguments, SeedAccepts, options.refusal);
    if (!options.refusal.isEmpty()) {
        return options;
    }
    const std::optional<int> zoom =
        ReadOnce<int>(parsed, parsed.zoom, arguments, ZoomAccepts, options.refusal);
    if (zoom && (*zoom < 1 || *zoom > MaxZoom)) {
        options.refusal = QStringLiteral("--zoom takes %1, not '%2'").arg(ZoomAccepts).arg(*zoom);
    } else if (zoom) {
        options.zoom = *zoom;
    }
    return options;
}

QString WindowOptions::Leftover(const QStringList& arguments) {
    const Options parsed(arguments);
    const QStringList unknown = parsed.parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Named as it was typed: "--sed", "-bogus", "--bogus=1".
        QString typed = unknown.front();
        for (const QString& argument : arguments.mid(1)) {
            const QString name = argument.section(QLatin1Char('='), 0, 0);
            if (name.startsWith(QLatin1Char('-')) &&
                name.mid(name.startsWith(u"--") ? 2 : 1) == unknown.front()) {
                typed = name;
                break;
            }
        }
        return QStringLiteral("unknown option '%1' (see kelvane --help)").arg(typed);
    }
    const QStringList words = parsed.parser.positionalArguments();
    if (!words.isEmpty()) {
        return QStringLiteral(
                   "unexpected argument '%1': kelvane takes only options "
                   "(see kelvane --help)")
            .arg(words.front());
    }
    return {};
}

}  // namespace kelvane
