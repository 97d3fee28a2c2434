/*
 * Rebuilds from scratch what the index knows from the folder's catalogues. The catalogues are read
 * first, missing tables are made, and then one transaction clears the old rows, writes the new
 * ones and records the state mark. The list position ties the rows of all three tables to a
 * document.
 */
#include "index/catalogue_facts.h"

#include <string>

#include "base/ascii.h"
#include "catalogue/catalogue.h"
#include "index/folder_index.h"
#include "index/word_text.h"

namespace orv::index {

// With content='' the word table keeps only its word index, so queries can match a column but not
// read its text back.
Status MakeFactsTables(Db& db) {
  return db.Exec(
      "CREATE VIRTUAL TABLE IF NOT EXISTS facts USING fts5("
      "  addressee, sender, subject, name, notes,"
      "  content='', tokenize='unicode61 remove_diacritics 2');"
      "CREATE TABLE IF NOT EXISTS tags(pos INTEGER NOT NULL, tag TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS tags_tag ON tags(tag);"
      "CREATE TABLE IF NOT EXISTS catalogues(pos INTEGER PRIMARY KEY);");
}

Status StoreCatalogueFacts(FolderIndex& index, const DocList& docs, const ReadFn& read) {
  const catalogue::Catalogue cat = catalogue::ReadCatalogue(docs, read);
  Db& db = index.db();
  Status s = MakeFactsTables(db);
  if (s.ok()) s = db.Exec("BEGIN IMMEDIATE");
  if (!s.ok()) return s;
  // A contentless FTS5 table is emptied by its 'delete-all' command; the two plain tables take an
  // ordinary DELETE.
  s = db.Exec(
      "INSERT INTO facts(facts) VALUES('delete-all'); DELETE FROM tags; DELETE FROM catalogues;");
  {
    Stmt fact(db, "INSERT INTO facts(rowid, addressee, sender, subject, name, notes) "
                  "VALUES(?,?,?,?,?,?)");
    Stmt tag(db, "INSERT INTO tags(pos, tag) VALUES(?,?)");
    Stmt own(db, "INSERT INTO catalogues(pos) VALUES(?)");
    for (std::size_t pos = 0; s.ok() && pos < docs.size(); ++pos) {
      // A catalogue document gets its position recorded and nothing else, even if facts exist for
      // it.
      if (cat.IsCatalogue(docs[pos].iUDI)) {
        own.Bind(1, static_cast<std::int64_t>(pos));
        s = own.Run();
        continue;
      }
      const catalogue::Facts* facts = cat.Find(docs[pos].iUDI);
      if (!facts) continue;
      auto words = [](const std::optional<std::string>& text) {
        std::string out;
        if (text) AppendWordText(*text, &out);
        return out;
      };
      std::string notes;
      // The line break keeps the last word of one note from running into the first of the next.
      for (const std::string& note : facts->notes) AppendWordText(note + "\n", &notes);
      fact.Bind(1, static_cast<std::int64_t>(pos));
      fact.Bind(2, words(facts->to));
      fact.Bind(3, words(facts->from));
      fact.Bind(4, words(facts->subject));
      fact.Bind(5, words(facts->name));
      fact.Bind(6, notes);
      s = fact.Run();
      for (const std::string& t : facts->tags) {
        if (!s.ok()) break;
        tag.Bind(1, static_cast<std::int64_t>(pos));
        // Lower case lets one spelling serve for lookup: "Tax" is stored as "tax".
        tag.Bind(2, AsciiLower(t));
        s = tag.Run();
      }
    }
  }
  // The state they were gathered from (FolderIndex::Current).
  if (s.ok()) {
    Stmt mark(db, "INSERT OR REPLACE INTO meta(name, value) VALUES('facts', ?)");
    mark.Bind(1, index.StateMark(docs));
    s = mark.Run();
  }
  // The mark commits together with the rows it vouches for; after a failure the rollback leaves
  // the former rows and mark in place.
  if (s.ok()) return db.Exec("COMMIT");
  db.Exec("ROLLBACK");
  return s;
}

}  // namespace orv::index
