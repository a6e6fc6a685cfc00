#pragma once

#include "acceptance/limits.h"
#include "sor/sorcsv.h"
#include "sor/sortrace.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

// Every trace a company measured, indexed once: by its content (the same bytes under two names
// are one trace with two paths), with what its header and events say, in SQLite or on a
// PostgreSQL server that technicians share. Qt Core and Qt SQL only.
namespace Archive {

// The schema this version writes; older archives are migrated when opened.
constexpr int SchemaVersion = 2;

// One place a trace was seen: the machine's name and the path as given there.
struct Place
{
    QString host;
    QString path;
    bool gone = false;
};

struct Record
{
    QString hash; // SHA-256 of the file's bytes, in hex
    QVector<Place> places;
    qint64 size = 0;
    QString maker;
    QString model;
    QString serial;
    std::optional<QDateTime> date; // UTC
    QString cable;
    QString fiber;
    QString locationA;
    QString locationB;
    QString condition; // BC, CC, RC, OT, or as stored
    std::optional<double> wavelengthNm;
    int bandNm = 0;
    int pulseNs = 0;
    std::optional<double> rangeM;
    std::optional<double> lengthM;
    std::optional<double> totalLossDb;
    std::optional<double> orlDb;
    int events = 0;
    QString checksum; // "valid", "not-provided", "mismatch", …
    QString verdict;  // under the limits given when it was added; empty without
    bool damaged = false;
    QString problem; // why it is damaged
    // Every place it was seen is gone.
    bool gone() const;
    // The first place not gone (this machine's first), else the first.
    QString path() const;
};

struct Query
{
    QString cable;
    QString fiber;
    int bandNm = 0; // 0: any
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString condition;
    QString maker;
    QString verdict;
    QString text;  // words each found in the trace's labels, maker, or one of its paths
    int limit = 0; // 0: all
};

struct AddResult
{
    int files = 0;     // the folders' .sor files found and the files named
    int unchanged = 0; // seen before with the same size and time: not read again
    int read = 0;      // read and hashed
    int newTraces = 0; // traces the archive had not
    int newPlaces = 0; // a known trace at a new place (a copy, a moved file)
    int damaged = 0;
    int gone = 0;          // places under the folders given that are no longer there
    QStringList errors;    // files that could not be read, with why
    QStringList notTraces; // files that are no SOR file at all: read, and left out
};

class Archive
{
public:
    // "" opens the user's own archive (SQLite, under the user's data folder); a file name, or
    // "sqlite:FILE", a SQLite archive there; "postgresql://user[:password]@host[:port]/db" a
    // server's. Creates or migrates the schema. Null with the reason, in Portuguese, when it
    // cannot. Only to add to it is an archive file made where there is none: a search names
    // a file that is not there (or is empty) as no archive.
    static std::unique_ptr<Archive>
    open(const QString &address, QString *error, bool mayCreate = true);
    // Where the user's own archive lives.
    static QString defaultPath();
    ~Archive();

    int schemaVersion() const;
    bool isServer() const;

    using Progress = std::function<void(int done, int total, const QString &path)>;
    // Indexes the files and the folders' .sor files (recursively), one transaction per file
    // (a file that is no SOR file at all is left out and listed):
    // an add cut short leaves every file before it indexed and nothing of it. With limits, each
    // trace's verdict under them.
    AddResult add(const QStringList &paths,
                  const std::optional<Acceptance::Limits> &limits = {},
                  const Progress &progress = {});
    // The query's traces, by date.
    QVector<Record> find(const Query &query) const;
    // A fibre's traces: the as-built first (its build condition BC), then by date.
    QVector<Record> history(const QString &fiber, const QString &cable = QString()) const;
    // The as-built of the fibre, end and band a trace was measured on: a trace of its cable and
    // fibre, from the same end (location A) at the same band, taken at build (BC), else the
    // oldest; never the trace itself. None with why.
    std::optional<Record> baselineOf(const Sor::Trace &trace, QString *why) const;
    int count() const;
    QString lastError() const { return error; }

private:
    Archive() = default;
    bool prepare(QString *why);
    bool migrate(int from, QString *why);
    QVector<Record>
    select(const QString &where, const QVariantList &values, const QString &order, int limit) const;

    QString connection;
    bool server = false;
    int version = 0;
    mutable QString error;
};

QJsonObject toJson(const Record &record);
// A table for a terminal: date, cable, fibre, end, band, condition, length, loss, verdict, path.
QString table(const QVector<Record> &records);
QString csv(const QVector<Record> &records, const Sor::CsvStyle &style = Sor::CsvStyle());
// An add's line: how many files, read, unchanged, new, moved, damaged, gone and left out.
QString summary(const AddResult &result);

} // namespace Archive
