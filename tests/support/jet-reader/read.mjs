// Reads Jet files with mdb-reader: each path given on a line of the input
// gets one line of JSON back, {"tables": {"table": [[value, ...], ...]}} with
// the values in column order (moments as ISO texts, binary values as hex), or
// {"error": "..."}. One process serves a whole test run.
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import MDBReader from "mdb-reader";

function plain(value) {
  if (value === null || value === undefined) return null;
  if (value instanceof Date) return value.toISOString();
  if (Buffer.isBuffer(value)) return value.toString("hex");
  if (typeof value === "bigint") return value.toString();
  return value;
}

function tablesOf(path) {
  const reader = new MDBReader(readFileSync(path));
  const out = {};
  for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumnNames();
    out[name] = table.getData().map((row) => columns.map((c) => plain(row[c])));
  }
  return out;
}

for await (const path of createInterface({ input: process.stdin })) {
  let answer;
  try {
    answer = { tables: tablesOf(path) };
  } catch (e) {
    answer = { error: String((e && e.message) || e) };
  }
  process.stdout.write(JSON.stringify(answer) + "\n");
}
