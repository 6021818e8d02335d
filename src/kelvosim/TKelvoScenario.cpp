/*
 * Turns a scenario's JSON into the simulator's model and answers its lookups. Each object is read
 * by a TScenarioReader that refuses unknown members and wrong types, throwing a runtime_error
 * whose text carries a dotted path such as companies[0].products[1].files[2]. ReadCompany,
 * ReadProduct, ReadFile and ReadFault each descend one level, and FromJson adds the checks that
 * span companies. FromText and FromFile add the JSON parse and file errors in the same style.
 * Lookups search the vectors in order and return pointers into them, which stay valid while the
 * scenario is unchanged.
 */
#include "TKelvoScenario.h"

#include "KelvoSimContent.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

using nlohmann::ordered_json;

namespace {

// Reads one object of the scenario and names the place of every fault it finds, so that
// a typing error in a hand-written scenario is found at once.
class TScenarioReader final {
public:
    // Holds only a reference to the JSON value, so the reader must not outlive it. An empty where
    // stands for the document root.
    TScenarioReader(const ordered_json& value, std::string where)
        : fValue(value)
        , fWhere(std::move(where)) {
        if (!fValue.is_object())
            Fail("must be an object");
    }

    // Example: a negative size in the first file of the first product reads 'Scenario:
    // companies[0].products[0].files[0]: "size" must be a non-negative integer'.
    [[noreturn]] void Fail(const std::string& message) const {
        throw std::runtime_error("Scenario: " + (fWhere.empty() ? std::string("the document") : fWhere) +
                                 ": " + message);
    }
    [[noreturn]] void FailMember(std::string_view name, const std::string& message) const {
        Fail("\"" + std::string(name) + "\" " + message);
    }

    // Unknown members are refused: a misspelt switch would otherwise be silently ignored.
    void AllowOnly(std::initializer_list<std::string_view> names) const {
        for (const auto& [key, value] : fValue.items()) {
            if (std::find(names.begin(), names.end(), key) == names.end())
                FailMember(key, "is not a known member");
        }
    }

    [[nodiscard]] bool Has(std::string_view name) const { return fValue.contains(name); }
    [[nodiscard]] const ordered_json& At(std::string_view name) const { return fValue.at(name); }
    // Builds the path of a member below this object; at the root it is just the name, e.g.
    // "faults".
    [[nodiscard]] std::string Child(std::string_view name) const {
        return fWhere.empty() ? std::string(name) : fWhere + "." + std::string(name);
    }
    [[nodiscard]] std::string Item(std::string_view name, std::size_t index) const {
        return Child(name) + "[" + std::to_string(index) + "]";
    }

    [[nodiscard]] const ordered_json& Required(std::string_view name) const {
        if (!Has(name))
            FailMember(name, "is missing");
        return At(name);
    }
    // When the member is absent, required decides between throwing and returning fallback. A
    // present member must be a string, and an empty string is refused unless allowEmpty is set.
    [[nodiscard]] std::string String(std::string_view name, bool required = true, bool allowEmpty = false,
                                     std::string fallback = {}) const {
        if (!Has(name)) {
            if (required)
                FailMember(name, "is missing");
            return fallback;
        }
        const auto& value = At(name);
        if (!value.is_string())
            FailMember(name, "must be a string");
        auto text = value.get<std::string>();
        if (text.empty() && !allowEmpty)
            FailMember(name, "must not be empty");
        return text;
    }
    // An absent member gives nullopt instead of a default, so callers can tell "not given" from 0.
    // Negative integers and floating-point numbers are refused.
    [[nodiscard]] std::optional<std::uint64_t> Unsigned(std::string_view name) const {
        if (!Has(name))
            return std::nullopt;
        const auto& value = At(name);
        // Besides unsigned values, a signed integer that is not negative is also accepted before
        // being read as unsigned.
        if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
            FailMember(name, "must be a non-negative integer");
        return value.get<std::uint64_t>();
    }
    // The range check runs on the 64-bit value before narrowing to int, so 4294967296 is refused
    // instead of wrapping. The fallback is returned unchecked, which is how times and cutTimes
    // keep -1 even though their minimum is 1.
    [[nodiscard]] int Int(std::string_view name, int fallback, int minimum, int maximum) const {
        if (!Has(name))
            return fallback;
        const auto& value = At(name);
        if (!value.is_number_integer() || value.get<std::int64_t>() < minimum ||
            value.get<std::int64_t>() > maximum)
            FailMember(name, "must be an integer from " + std::to_string(minimum) + " to " +
                                 std::to_string(maximum));
        return value.get<int>();
    }
    [[nodiscard]] bool Bool(std::string_view name, bool fallback = false) const {
        if (!Has(name))
            return fallback;
        const auto& value = At(name);
        if (!value.is_boolean())
            FailMember(name, "must be true or false");
        return value.get<bool>();
    }
    // The member is required; an empty array is allowed.
    [[nodiscard]] const ordered_json& Array(std::string_view name) const {
        const auto& value = Required(name);
        if (!value.is_array())
            FailMember(name, "must be an array");
        return value;
    }

private:
    const ordered_json& fValue;
    std::string fWhere;
};

// EVP_EncodeBlock writes 4 characters for every 3 input bytes (padded), followed by a terminating
// NUL, hence the extra byte; the string is then cut to the returned length. Example: 5 bytes give
// a buffer of 4*((5+2)/3)+1 = 9 and 8 characters.
std::string Base64(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

TKelvoSimFault ReadFault(const ordered_json& value, const std::string& where) {
    TScenarioReader reader(value, where);
    reader.AllowOnly(
        {"status", "error", "reply", "html", "body", "contentType", "location", "delayMs", "times"});
    // Starts from the struct's defaults, so each member left out of the JSON keeps its default
    // value.
    TKelvoSimFault fault;
    fault.status = reader.Int("status", 200, 100, 599);
    if (reader.Has("error")) {
        if (!reader.At("error").is_object())
            reader.FailMember("error", "must be an object");
        fault.error = reader.At("error");
    }
    if (reader.Has("reply"))
        fault.reply = reader.At("reply");
    fault.html = reader.Bool("html");
    if (reader.Has("body"))
        fault.body = reader.String("body", true, true);
    // The struct's default content type is the fallback, so an absent contentType keeps it; a
    // given one must not be empty.
    fault.contentType = reader.String("contentType", false, false, fault.contentType);
    if (reader.Has("location")) {
        fault.location = reader.String("location");
        // A Location header is only allowed together with a redirect status; 302, for example,
        // passes.
        if (fault.status < 300 || fault.status > 399)
            reader.FailMember("location", "needs a \"status\" of 300 to 399");
    }
    fault.delayMs = reader.Int("delayMs", 0, 0, 600000);
    // An absent times stays -1, which means the fault applies every time.
    fault.times = reader.Int("times", -1, 1, 1000000);
    // Payloads are counted after each has been type-checked. More than one is refused; none leaves
    // a fault that only sets a status or a delay.
    const int payloads = int(fault.error.has_value()) + int(fault.reply.has_value()) + int(fault.html) +
                         int(fault.body.has_value());
    if (payloads > 1)
        reader.Fail("only one of \"error\", \"reply\", \"html\" and \"body\" may be given");
    // The content type only goes with a raw body; JSON and HTML payloads do not use it.
    if (reader.Has("contentType") && !fault.body)
        reader.FailMember("contentType", "needs \"body\"");
    return fault;
}

// Accepts a single path component. It refuses an empty name, "." and "..", any '/', and any byte
// below 32; bytes of 128 and above pass.
bool IsValidFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || static_cast<unsigned char>(c) < 32; });
}

TKelvoSimFile ReadFile(const ordered_json& value, const std::string& where) {
    TScenarioReader reader(value, where);
    reader.AllowOnly({"name", "size", "text", "seed", "omitSize", "linkSize", "url", "redirects", "status",
                      "chunked", "cutAt", "cutTimes", "ignoreRanges", "rangesOfNewVersion", "bytesPerSecond",
                      "stallAt", "stallMs"});
    TKelvoSimFile file;
    file.name = reader.String("name");
    if (!IsValidFileName(file.name))
        reader.FailMember("name", "must be a file name without \"/\" and control characters");
    // text and size exclude each other. With text, the size is its byte length, and an empty text
    // makes a file of 0 bytes.
    if (reader.Has("text")) {
        if (reader.Has("size"))
            reader.Fail("\"size\" and \"text\" exclude each other");
        file.text = reader.String("text", true, true);
        file.size = file.text->size();
    } else {
        const auto size = reader.Unsigned("size");
        if (!size)
            reader.Fail("\"size\" or \"text\" is required");
        file.size = *size;
    }
    // An explicit seed, even 0, is kept as given; only an absent seed falls back to the hash of
    // the name. Files with the same name and no seed therefore get the same bytes in every
    // product.
    file.seed = reader.Unsigned("seed").value_or(KelvoSimContentSeed(file.name));
    file.omitSize = reader.Bool("omitSize");
    if (reader.Has("linkSize")) {
        if (file.omitSize)
            reader.Fail("\"omitSize\" and \"linkSize\" exclude each other");
        // linkSize is stored as any JSON value without checks, so it may be a string, a negative
        // number or something else.
        file.linkSize = reader.At("linkSize");
    }
    if (reader.Has("url"))
        file.url = reader.String("url", true, true);
    file.redirects = reader.Int("redirects", 0, 0, 100);
    // Unlike a fault's status, a download status cannot be below 200.
    file.status = reader.Int("status", 200, 200, 599);
    file.chunked = reader.Bool("chunked");
    file.cutAt = reader.Unsigned("cutAt");
    // cutAt must lie inside the file: 0 to 99 for a 100-byte file.
    if (file.cutAt && *file.cutAt >= file.size)
        reader.FailMember("cutAt", "must be less than the file's size");
    file.cutTimes = reader.Int("cutTimes", -1, 1, 1000000);
    // cutTimes is read before this check, but only counts together with cutAt.
    if (reader.Has("cutTimes") && !file.cutAt)
        reader.FailMember("cutTimes", "needs \"cutAt\"");
    file.ignoreRanges = reader.Bool("ignoreRanges");
    if (reader.Has("rangesOfNewVersion")) {
        file.rangesOfNewVersion = reader.String("rangesOfNewVersion");
        if (*file.rangesOfNewVersion != "etag" && *file.rangesOfNewVersion != "date")
            reader.FailMember("rangesOfNewVersion", "must be \"etag\" or \"date\"");
        // A literal text has no seed + 1 version, so this switch is allowed only for generated
        // files.
        if (file.text)
            reader.FailMember("rangesOfNewVersion", "needs a generated file (\"size\")");
    }
    file.bytesPerSecond = reader.Unsigned("bytesPerSecond").value_or(0);
    file.stallAt = reader.Unsigned("stallAt");
    file.stallMs = reader.Int("stallMs", 0, 0, 600000);
    // stallAt and stallMs must both be given or both be left out.
    if (file.stallAt.has_value() != reader.Has("stallMs"))
        reader.Fail("\"stallAt\" and \"stallMs\" go together");
    // Unlike cutAt, stallAt may equal the size, which places the pause after the last byte.
    if (file.stallAt && *file.stallAt > file.size)
        reader.FailMember("stallAt", "must not exceed the file's size");
    return file;
}

TKelvoSimProduct ReadProduct(const ordered_json& value, const std::string& where) {
    TScenarioReader reader(value, where);
    reader.AllowOnly(
        {"product", "licenseNumber", "startFile", "installTxi", "installTxiBase64", "files", "fault"});
    TKelvoSimProduct product;
    product.record = reader.Required("product");
    if (!product.record.is_object())
        reader.FailMember("product", "must be an object");
    // An explicit licenseNumber takes precedence. Otherwise it comes from the record's non-empty
    // "LicenseNumber", read by a reader rooted at the product path, so an error names e.g.
    // companies[0].products[0].product.
    if (reader.Has("licenseNumber")) {
        product.licenseNumber = reader.String("licenseNumber");
    } else {
        TScenarioReader record(product.record, reader.Child("product"));
        product.licenseNumber = record.String("LicenseNumber");
    }
    const auto& files = reader.Array("files");
    // File names need only be unique within one product; uniqueness across products is not
    // checked.
    std::set<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        product.files.push_back(ReadFile(files[i], reader.Item("files", i)));
        if (!names.insert(product.files.back().name).second)
            reader.Fail("the file name \"" + product.files.back().name + "\" appears twice");
    }
    // startFile defaults to the first file's name, or to an empty string when there are no files.
    // A given value may be empty and is not matched against the files.
    product.startFile = reader.String("startFile", false, true,
                                      product.files.empty() ? std::string() : product.files.front().name);
    if (reader.Has("installTxi") && reader.Has("installTxiBase64"))
        reader.Fail("\"installTxi\" and \"installTxiBase64\" exclude each other");
    // A plain installTxi is encoded here, so both forms end up in installTxiBase64.
    if (reader.Has("installTxi"))
        product.installTxiBase64 = Base64(reader.String("installTxi"));
    if (reader.Has("installTxiBase64"))
        product.installTxiBase64 = reader.String("installTxiBase64", true, true);
    if (reader.Has("fault"))
        product.fault = ReadFault(reader.At("fault"), reader.Child("fault"));
    return product;
}

TKelvoSimCompany ReadCompany(const ordered_json& value, const std::string& where) {
    TScenarioReader reader(value, where);
    reader.AllowOnly({"company", "logins", "products"});
    TKelvoSimCompany company;
    company.record = reader.Required("company");
    if (!company.record.is_object())
        reader.FailMember("company", "must be an object");
    const auto& logins = reader.Array("logins");
    for (std::size_t i = 0; i < logins.size(); ++i) {
        TScenarioReader login(logins[i], reader.Item("logins", i));
        login.AllowOnly({"userId", "password"});
        // userId must not be empty, while the password may be.
        company.logins.push_back({login.String("userId"), login.String("password", true, true)});
    }
    const auto& products = reader.Array("products");
    for (std::size_t i = 0; i < products.size(); ++i)
        company.products.push_back(ReadProduct(products[i], reader.Item("products", i)));
    return company;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ; only a difference in length returns
// early.
bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string_view KelvoSimCallName(TKelvoSimCall call) noexcept {
    switch (call) {
    case TKelvoSimCall::StartSession:
        return "StartSession";
    case TKelvoSimCall::GetProducts:
        return "GetProducts";
    case TKelvoSimCall::PrepareProductDownload:
        return "PrepareProductDownload";
    }
    // Returned only for a value outside the three enumerators.
    return {};
}

void TKelvoSimFile::Fill(std::uint64_t offset, char* out, std::size_t length) const {
    // Callers keep offset + length within size. std::string::copy throws out_of_range when offset
    // is past the text's end and copies fewer bytes near the end.
    if (text)
        text->copy(out, length, static_cast<std::size_t>(offset));
    else
        FillKelvoSimContent(seed, offset, out, length);
}

std::string TKelvoSimFile::Content() const {
    // Builds the whole file in memory, so a large generated size costs that much memory.
    std::string content(static_cast<std::size_t>(size), '\0');
    Fill(0, content.data(), content.size());
    return content;
}

const TKelvoSimFile* TKelvoSimProduct::FindFile(std::string_view name) const {
    for (const auto& file : files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

std::string TKelvoSimCompany::DisplayName() const {
    const auto name = record.find("Name");
    // Gives "?" when the record has no "Name" or it is not a string.
    return name != record.end() && name->is_string() ? name->get<std::string>() : std::string("?");
}

const TKelvoSimProduct* TKelvoSimCompany::FindProduct(std::string_view licenseNumber) const {
    for (const auto& product : products) {
        if (product.licenseNumber == licenseNumber)
            return &product;
    }
    return nullptr;
}

TKelvoScenario TKelvoScenario::FromJson(const ordered_json& document) {
    TScenarioReader reader(document, {});
    reader.AllowOnly({"apiPath", "companies", "faults"});
    TKelvoScenario scenario;
    // The default path is the fallback. String refuses an empty value, so front() always has a
    // character to read.
    scenario.apiPath = reader.String("apiPath", false, false, scenario.apiPath);
    if (scenario.apiPath.front() != '/')
        reader.FailMember("apiPath", "must begin with \"/\"");
    const auto& companies = reader.Array("companies");
    // Licence numbers and user ids must be unique across all companies, because FindProduct and
    // FindCompany search every company and return the first match.
    std::set<std::string> licenseNumbers;
    std::set<std::string> userIds;
    for (std::size_t i = 0; i < companies.size(); ++i) {
        scenario.companies.push_back(ReadCompany(companies[i], reader.Item("companies", i)));
        for (const auto& product : scenario.companies.back().products) {
            if (!licenseNumbers.insert(product.licenseNumber).second)
                reader.Fail("the licence number \"" + product.licenseNumber + "\" appears twice");
        }
        for (const auto& login : scenario.companies.back().logins) {
            if (!userIds.insert(login.userId).second)
                reader.Fail("the user id \"" + login.userId + "\" appears twice");
        }
    }
    if (reader.Has("faults")) {
        TScenarioReader faults(reader.At("faults"), "faults");
        // Only the three call names are accepted as keys; each call may have at most one fault.
        faults.AllowOnly({"StartSession", "GetProducts", "PrepareProductDownload"});
        for (auto call : {TKelvoSimCall::StartSession, TKelvoSimCall::GetProducts,
                          TKelvoSimCall::PrepareProductDownload}) {
            const auto name = KelvoSimCallName(call);
            if (faults.Has(name))
                scenario.faults.emplace(call, ReadFault(faults.At(name), faults.Child(name)));
        }
    }
    return scenario;
}

TKelvoScenario TKelvoScenario::FromText(std::string_view text) {
    ordered_json document;
    try {
        document = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& error) {
        // Parse errors become runtime_error with the "Scenario:" prefix, like every other reading
        // error.
        throw std::runtime_error(std::string("Scenario: not valid JSON: ") + error.what());
    }
    return FromJson(document);
}

TKelvoScenario TKelvoScenario::FromFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("Scenario: cannot open \"" + path.string() + "\"");
    std::ostringstream text;
    // Reads the whole file at once; the stream is opened in binary mode, so bytes reach the JSON
    // parser unchanged.
    text << stream.rdbuf();
    try {
        return FromText(text.str());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path.string() + ": " + error.what());
    }
}

TKelvoScenario TKelvoScenario::Demo() {
    return FromText(DemoText());
}

const TKelvoSimCompany* TKelvoScenario::FindCompany(std::string_view userId,
                                                    std::string_view password) const {
    for (const auto& company : companies) {
        for (const auto& login : company.logins) {
            // The user id is compared plainly and the password with SameSecret. A wrong password
            // for an existing user id goes on searching, so the result is null because user ids
            // are unique.
            if (login.userId == userId && SameSecret(login.password, password))
                return &company;
        }
    }
    return nullptr;
}

const TKelvoSimProduct* TKelvoScenario::FindProduct(std::string_view licenseNumber) const {
    for (const auto& company : companies) {
        if (const auto* product = company.FindProduct(licenseNumber))
            return product;
    }
    return nullptr;
}

// Throws out_of_range both for an unknown licence number and for an unknown file name within a
// known product.
std::string TKelvoScenario::FileContent(std::string_view licenseNumber, std::string_view fileName) const {
    const auto* product = FindProduct(licenseNumber);
    const auto* file = product ? product->FindFile(fileName) : nullptr;
    if (!file)
        throw std::out_of_range("The scenario has no file \"" + std::string(fileName) +
                                "\" for the licence number \"" + std::string(licenseNumber) + "\"");
    return file->Content();
}
