// The command line's own mistakes phrased as one line each.

#include "commands/usage_problem.h"

#include <cctype>

#include <fmt/format.h>

#include "commands/argument_names.h"
#include "text.h"

namespace oa {

namespace {

std::string joined(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += items[i];
    }
    return out;
}

const CLI::App* commandNamed(const CLI::App& app, const std::string& name) {
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->check_name(name)) return sub;
    return nullptr;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string best = nearest(word, candidates);
    return best.empty() ? "" : fmt::format(" (did you mean {}?)", best);
}

// What a right value looks like: the recorded expectation, else a pointer to the help.
std::string rightValue(const CLI::App& command, const CLI::Option* o, const Expectations& expectations) {
    const auto it = expectations.find(o);
    if (it != expectations.end()) return it->second;
    return fmt::format("oa {} --help says what it takes", command.get_name());
}

// The option a conversion, validation or count error is about, found by the name the parser
// puts into its message.
const CLI::Option* optionInMessage(const CLI::App& command, const std::string& message) {
    const CLI::Option* found = nullptr;
    std::size_t where = std::string::npos;
    for (const CLI::Option* o : command.get_options()) {
        const std::string name = o->get_name();
        if (name.empty()) continue;
        for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            const bool startOk = at == 0 || message[at - 1] == ' ';
            const bool endOk = end == message.size() || message[end] == ':' || message[end] == ' ';
            if (startOk && endOk && at < where) {
                found = o;
                where = at;
            }
        }
    }
    return found;
}

// The first argument that is no option (nor the value of --lib-dir): the command's name.
std::string firstWord(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lib-dir") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') continue;
        return a;
    }
    return {};
}

std::string firstOption(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lib-dir") {
            ++i;
            continue;
        }
        if (a.rfind("--lib-dir=", 0) == 0) continue;
        if (a.size() > 1 && a[0] == '-') return a;
        return {};
    }
    return {};
}

std::string extrasOf(const CLI::App& app, const std::string& message) {
    const std::vector<std::string> left = app.remaining(true);
    if (!left.empty()) return left.front();
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Before any command: an unknown word, an unknown option or nothing at all.
std::string beforeTheCommand(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args) {
    const std::string message = error.what();
    const std::vector<std::string> commands = commandNames(app);
    const std::string commandList = joined(commands, ", ");
    const std::string option = firstOption(args);
    if (!option.empty() && option != "--lib-dir")
        return fmt::format("unknown option {}; before the command oa takes --lib-dir FOLDER, --help and "
                           "--version; the commands are {}", option, commandList);
    const std::string word = firstWord(args);
    if (!word.empty() && commandNamed(app, word) == nullptr)
        return fmt::format("unknown command {}{}; the commands are {} (oa --help describes them)", word,
                           didYouMean(word, commands), commandList);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
        return "--lib-dir needs a folder: the one holding liborvane.so and libhalvex.so";
    if (word.empty())
        return fmt::format("no command given; the commands are {} (oa --help describes them)", commandList);
    return fmt::format("{}; see oa --help", message);
}

}  // namespace

std::string usageProblem(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args,
                         const Expectations& expectations) {
    const std::string message = error.what();
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty()) return beforeTheCommand(app, error, args);

    const CLI::App& command = *parsed.back();
    const std::string name = command.get_name();

    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        for (const CLI::Option* o : command.get_options())
            if (o->get_required() && o->count() == 0) {
                const std::string& d = o->get_description();
                return fmt::format("{} is missing {} ({}); usage: {}", name, label(o),
                                   d.substr(0, d.find(':')), usage(command));
            }
        return fmt::format("{}: {}; usage: {}", name, message, usage(command));
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::string extra = extrasOf(app, message);
        if (extra.size() > 1 && extra[0] == '-' && !std::isdigit(static_cast<unsigned char>(extra[1])))
            return fmt::format("{} has no option {}; its options are {}{}", name, extra,
                               joined(optionNames(command), " and "), didYouMean(extra, optionNames(command)));
        return fmt::format("{} takes no argument \"{}\" here; usage: {}", name, extra, usage(command));
    }
    const CLI::Option* option = optionInMessage(command, message);
    if (option == nullptr) option = optionInMessage(app, message);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option != nullptr)
        return fmt::format("{} {} needs a value; {}", name, label(option), rightValue(command, option, expectations));
    if ((dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
         dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) &&
        option != nullptr) {
        const auto& results = option->results();
        const std::string value = results.empty() ? std::string() : results.back();
        return fmt::format("{} {}: \"{}\" is not valid; {}", name, label(option), value,
                           rightValue(command, option, expectations));
    }
    return fmt::format("{}: {}; see oa {} --help", name, message, name);
}

}  // namespace oa
