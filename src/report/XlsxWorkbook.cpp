/*
 * Wraps libxlsxwriter. The constructor makes a scratch folder and starts a workbook file inside
 * it. style, addSheet and the Sheet methods write through the library, and finish closes the file
 * and reads it back as bytes. Every call into the library runs under a CNumbers, so numbers are
 * written with a dot. Library errors become Error exceptions, and styles are reused through a key.
 */
#include "report/XlsxWorkbook.h"

#include "platform/core/Error.h"

#include <QFile>

#include <xlsxwriter.h>

#include <clocale>
#include <locale.h>

namespace quorvel {
namespace {

// The library writes numbers with printf, which follows the numeric locale: a German session
// would write 1,5 where the file format takes 1.5 only. While it runs, this thread writes
// numbers as the C locale does; the rest of the program keeps the user's locale.
class CNumbers {
public:
    // c_ is declared before previous_, so the C locale exists before it is installed. If newlocale
    // fails, the thread's locale is left as it was, and the destructor has nothing to undo.
    CNumbers() : c_(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))), previous_(c_ ? uselocale(c_) : locale_t(nullptr)) {}
    ~CNumbers()
    {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_;
    locale_t previous_;
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw Error(QStringLiteral("The workbook could not be made: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

// This runs only for a workbook that was never finished, because finish releases the pointer
// before closing it.
void XlsxWorkbook::Closer::operator()(lxw_workbook* workbook) const
{
    const CNumbers numbers;
    workbook_close(workbook); // also frees it; what it wrote goes with the scratch folder
}

XlsxWorkbook::XlsxWorkbook()
{
    if (!scratch_.isValid())
        throw Error(QStringLiteral("The workbook could not be made: no scratch folder (%1)").arg(scratch_.errorString()));
    path_ = scratch_.filePath(QStringLiteral("report.xlsx"));
    tmpdir_ = QFile::encodeName(scratch_.path());
    file_ = QFile::encodeName(path_);
    const CNumbers numbers;
    lxw_workbook_options options{};
    options.tmpdir = tmpdir_.data();
    workbook_.reset(workbook_new_opt(file_.constData(), &options));
    if (!workbook_)
        throw Error(QStringLiteral("The workbook could not be made: the library refused to start one"));
}

XlsxWorkbook::~XlsxWorkbook() = default;

XlsxWorkbook::Style XlsxWorkbook::style(const QString& numberFormat, bool bold)
{
    const CNumbers numbers;
    // The key keeps "0" and bold "0" apart, so each pair of format and weight gets one format in
    // the file.
    const QString key = numberFormat + (bold ? QStringLiteral("\nbold") : QString());
    for (const auto& [known, style] : styles_)
        if (known == key)
            return style;
    Style style;
    style.format_ = workbook_add_format(workbook_.get());
    if (!style.format_)
        throw Error(QStringLiteral("The workbook could not be made: out of memory"));
    if (!numberFormat.isEmpty())
        format_set_num_format(style.format_, numberFormat.toUtf8().constData());
    if (bold)
        format_set_bold(style.format_);
    styles_ << std::pair{key, style};
    return style;
}

XlsxWorkbook::Sheet XlsxWorkbook::addSheet(const QString& name)
{
    const CNumbers numbers;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name.toUtf8().constData());
    if (!sheet)
        throw Error(QStringLiteral("The workbook could not be made: no sheet \"%1\"").arg(name));
    return Sheet(sheet);
}

void XlsxWorkbook::Sheet::text(int row, int column, const QString& text, Style style)
{
    const CNumbers numbers;
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), style.format_));
}

void XlsxWorkbook::Sheet::number(int row, int column, double value, Style style)
{
    const CNumbers numbers;
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value, style.format_));
}

void XlsxWorkbook::Sheet::date(int row, int column, const QDate& date, Style style)
{
    const CNumbers numbers;
    // The time is set to midnight, so the cell holds the date alone.
    lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
    check(worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(column), &when, style.format_));
}

void XlsxWorkbook::Sheet::columnWidth(int column, double characters)
{
    const CNumbers numbers;
    check(worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), characters, nullptr));
}

QByteArray XlsxWorkbook::finish()
{
    const CNumbers numbers;
    // The pointer is released before the close, so if check throws, Closer cannot close the
    // workbook a second time.
    const lxw_error closed = workbook_close(workbook_.release());
    check(closed);
    // The file is read whole from the scratch folder, which is deleted along with this object.
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The workbook could not be made: %1").arg(file.errorString()));
    return file.readAll();
}

} // namespace quorvel
