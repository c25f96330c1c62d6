/*
 * Builds the typed tables that the exports share. Small factories make one cell of each kind, and
 * a null sum or a missing decimal becomes an Empty cell. figureCells turns a statistics row into
 * its five figure cells. groups and companies put label cells in front of those and stack the rows
 * under a header. Every share uses the practice's treatment count as its base.
 */
#include "report/FigureTable.h"

namespace quorvel::figuretable {

Cell countCell(qint64 count)
{
    Cell c;
    c.kind = Cell::Count;
    c.count = count;
    return c;
}

Cell moneyCell(const Sum& sum)
{
    Cell c;
    if (!sum.value)
        return c; // no treatment, no value: an empty cell, as the report leaves the box empty
    c.kind = Cell::Money;
    c.money = sum;
    return c;
}

Cell decimalCell(std::optional<double> value)
{
    Cell c;
    // A missing average (a group without patients) or a missing share leaves the cell Empty.
    if (!value)
        return c;
    c.kind = Cell::Decimal;
    c.decimal = *value;
    return c;
}

Cell textCell(const QString& text)
{
    Cell c;
    c.kind = Cell::Text;
    c.text = text;
    return c;
}

namespace {

QList<Cell> figureCells(const StatisticsRow& row, qint64 practiceNum)
{
    // The order matches the header after the label columns: Treatments, Patients, Average, Value,
    // Share.
    return {countCell(row.num), countCell(row.numAccounts), decimalCell(averagePerPatient(row)),
            moneyCell(row.subtotal), decimalCell(treatmentShare(row.num, practiceNum))};
}

} // namespace

Table groups(const ReportFigures& f)
{
    Table t;
    t.header = {column::group, column::treatments, column::patients, column::average, column::value, column::share};
    // Every row's share divides by this count: with 200 practice treatments and 50 for the
    // companies, the companies' share is 25.
    const qint64 base = f.practice.num;
    t.rows << (QList<Cell>{textCell(group::companies)} << figureCells(f.companies, base));
    t.rows << (QList<Cell>{textCell(group::gp)} << figureCells(f.gp, base));
    t.rows << (QList<Cell>{textCell(group::consultant)} << figureCells(f.consultant, base));
    // PracticeRow has no account count, so Patients and Average are Empty cells in both practice
    // rows.
    t.rows << QList<Cell>{textCell(group::practice), countCell(f.practice.num), Cell(), Cell(),
                          moneyCell(f.practice.valueAll), decimalCell(treatmentShare(f.practice.num, base))};
    t.rows << QList<Cell>{textCell(group::insurance), countCell(f.practice.numIns), Cell(), Cell(),
                          moneyCell(f.practice.valueIns), decimalCell(treatmentShare(f.practice.numIns, base))};
    return t;
}

Table companies(const CompanyTable& table)
{
    Table t;
    t.header = {column::number, column::name,  column::treatments, column::patients,
                column::average, column::value, column::share};
    for (const CompanyRow& row : table.rows)
        t.rows << (QList<Cell>{countCell(row.number), textCell(row.name)} << figureCells(row.figures, table.practiceNum));
    // The total row has an Empty Number cell and uses the same base as the company rows above it.
    t.rows << (QList<Cell>{Cell(), textCell(totalRow)} << figureCells(table.total, table.practiceNum));
    return t;
}

} // namespace quorvel::figuretable
