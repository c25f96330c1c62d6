#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

namespace quorvel::fb {

class Database;
class Query;

// A transaction on a database, built from parameter names ("read_committed",
// "rec_version", "nowait"...; none gives the server's default). Committing first closes
// the datasets that use it. Destroyed while active, it commits.
class Transaction {
public:
    explicit Transaction(Database* defaultDatabase = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void setDefaultDatabase(Database* database);
    Database* defaultDatabase() const { return database_; }
    // The parameter block is written here, once, not at every start; an unknown name is
    // refused here.
    void setParams(const QStringList& params);
    QStringList params() const { return params_; }

    bool inTransaction() const;
    void startTransaction();
    void commit();
    // Ends the transaction at the server while its datasets stay open on the rows they
    // fetched (a dataset fetches all its rows when it opens): a list read once holds nothing
    // at the server afterwards. No after-close hook runs.
    void commitKeepingDatasets();

    // For the layer's own classes.
    struct Handle;
    Handle* handle() const { return handle_.get(); }
    void attach(Query* q);
    void detach(Query* q);
    void databaseGone();
    void endQuietly(); // commits without closing datasets' hooks; used when the connection goes

private:
    void commitHandle();

    Database* database_ = nullptr;
    QStringList params_;
    QByteArray block_; // the parameter block of params_
    std::unique_ptr<Handle> handle_;
    std::vector<Query*> queries_;
};

} // namespace quorvel::fb
