#pragma once

#include <vector>

#include <QString>

// The results of the message dialog; other numbers may be given by "closedlg:" links.
using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// "None", "OK" ... "YesToAll" for 0 to 10, the decimal number otherwise.
[[nodiscard]] QString ModalResultName(TModalResult result);
// The inverse of ModalResultName ignoring letter case, else the text read as a decimal number;
// 0 for anything else.
[[nodiscard]] TModalResult ModalResultFromName(const QString& text);

// An answer remembered under a dialog's name.
class TNamedModalResult final {
public:
    explicit TNamedModalResult(QString name, TModalResult result = mrNone)
        : fName(std::move(name))
        , fModalResult(result) {}

    [[nodiscard]] const QString& Name() const noexcept { return fName; }
    [[nodiscard]] TModalResult ModalResult() const noexcept { return fModalResult; }
    void SetModalResult(TModalResult result) noexcept { fModalResult = result; }
    [[nodiscard]] QString ModalResultAsText() const { return ModalResultName(fModalResult); }
    void SetModalResultAsText(const QString& text) { fModalResult = ModalResultFromName(text); }

private:
    QString fName;
    TModalResult fModalResult;
};

// Remembered answers by dialog name (names compared exactly).
class TModalResultList final {
public:
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(fItems.size()); }
    [[nodiscard]] const TNamedModalResult& operator[](int index) const { return fItems.at(index); }
    // -1 when absent.
    [[nodiscard]] int IndexOfName(const QString& name) const;
    // The entry of the name, added with result 0 when absent.
    TNamedModalResult& Entry(const QString& name);
    // 0 for a name that has no entry.
    [[nodiscard]] TModalResult Result(const QString& name) const;
    void SetResult(const QString& name, TModalResult result) { Entry(name).SetModalResult(result); }
    void Clear() noexcept { fItems.clear(); }

private:
    std::vector<TNamedModalResult> fItems;
};
