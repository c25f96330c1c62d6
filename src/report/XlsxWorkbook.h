#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quorvel {

// A cell style of an XlsxWorkbook; the default one is the general format.
class XlsxStyle {
    friend class XlsxWorkbook;
    lxw_format* format_ = nullptr;
};

// An .xlsx workbook written with libxlsxwriter, built in memory and handed out as bytes, so
// that whoever writes it to a file replaces the file only with the whole workbook. The library
// writes into a scratch folder of its own; the folder and the library's workbook go with this
// object, whether or not it was finished. Failures raise Error.
class XlsxWorkbook {
public:
    XlsxWorkbook();
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    using Style = XlsxStyle;
    // A number format (Excel's codes, "0.00"; empty for the general one), optionally bold. The
    // same style asked for twice is the same format in the file.
    Style style(const QString& numberFormat, bool bold = false);

    class Sheet {
    public:
        void text(int row, int column, const QString& text, Style style = {});
        void number(int row, int column, double value, Style style = {});
        void date(int row, int column, const QDate& date, Style style);
        void columnWidth(int column, double characters);

    private:
        friend class XlsxWorkbook;
        explicit Sheet(lxw_worksheet* sheet) : sheet_(sheet) {}
        lxw_worksheet* sheet_;
    };
    Sheet addSheet(const QString& name);

    // Closes the workbook and returns the file's bytes; the workbook takes no more cells.
    QByteArray finish();

private:
    struct Closer {
        void operator()(lxw_workbook* workbook) const;
    };
    QTemporaryDir scratch_;
    QString path_;
    // The library may keep these pointers rather than copies: they live as long as the workbook.
    QByteArray file_, tmpdir_;
    std::unique_ptr<lxw_workbook, Closer> workbook_;
    QList<std::pair<QString, Style>> styles_;
};

} // namespace quorvel
