/* Appended to the page's SQLite single source (web.sh). With SQLITE_OMIT_ATTACH its attach.c
 * leaves out sqlite3DbIsNamed, which the lookup of a schema by name ("main") calls all the
 * same; this is attach.c's own definition. Static there, so it must be in the same file. */
SQLITE_PRIVATE int sqlite3DbIsNamed(sqlite3 *db, int iDb, const char *zName){
  return (
      sqlite3StrICmp(db->aDb[iDb].zDbSName, zName)==0
   || (iDb==0 && sqlite3StrICmp("main", zName)==0)
  );
}
