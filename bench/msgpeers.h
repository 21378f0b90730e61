// The table of the editor's shape in both of the forms the benchmarks compare: our TMemTable
// (ID, Group, Message string 1024, Color; IndexFieldNames "ID") and an in-memory SQLite table
// with an index on ID, each filled from the same rows.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchrows.h"
#include "memtbl/memtbl.h"

namespace vellum::bench {

struct TMsgTable {
  std::unique_ptr<TMemTable> T = std::make_unique<TMemTable>();
  TField *Id, *Group, *Message, *Color;
  TMsgTable() {
    Id = T->CreateField<TIntegerField>("ID");
    Group = T->CreateField<TIntegerField>("Group");
    Message = T->CreateField<TStringField>("Message", fkData, 1024);
    Color = T->CreateField<TIntegerField>("Color");
    T->SetIndexFieldNames("ID");
    T->Open();
  }
  // Appends and posts every row, as an application fills a table.
  void Load(const std::vector<TRow>& Rows) {
    T->SetCapacity(static_cast<int>(Rows.size()));
    for (const TRow& R : Rows) {
      T->Append();
      Id->SetAsInteger(R.Id);
      Group->SetAsInteger(R.Group);
      Message->SetAsString(R.Message);
      Color->SetAsInteger(R.Color);
      T->Post();
    }
  }
};

struct TSqlite {
  sqlite3* Db = nullptr;
  TSqlite() {
    if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("CREATE TABLE msg (ID INTEGER, Grp INTEGER, Message TEXT, Color INTEGER)");
    Exec("CREATE INDEX msg_id ON msg (ID)");
  }
  ~TSqlite() { sqlite3_close(Db); }
  TSqlite(const TSqlite&) = delete;
  TSqlite& operator=(const TSqlite&) = delete;
  void Exec(const char* Sql) {
    char* Error = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &Error) != SQLITE_OK) {
      std::string Message = Error ? Error : "sqlite3_exec";
      sqlite3_free(Error);
      throw std::runtime_error(Message);
    }
  }
  sqlite3_stmt* Prepare(const char* Sql) {
    sqlite3_stmt* S = nullptr;
    if (sqlite3_prepare_v2(Db, Sql, -1, &S, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(Db));
    return S;
  }
  // INSERTs every row in one transaction through one prepared statement.
  void Load(const std::vector<TRow>& Rows) {
    sqlite3_stmt* S = Prepare("INSERT INTO msg (ID, Grp, Message, Color) VALUES (?, ?, ?, ?)");
    Exec("BEGIN");
    for (const TRow& R : Rows) {
      sqlite3_bind_int(S, 1, R.Id);
      sqlite3_bind_int(S, 2, R.Group);
      sqlite3_bind_text(S, 3, R.Message.data(), static_cast<int>(R.Message.size()), SQLITE_STATIC);
      sqlite3_bind_int(S, 4, R.Color);
      if (sqlite3_step(S) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
      sqlite3_reset(S);
    }
    Exec("COMMIT");
    sqlite3_finalize(S);
  }
};

}  // namespace vellum::bench
