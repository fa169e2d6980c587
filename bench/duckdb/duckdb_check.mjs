// The check of bench/run_check_bench.sh written as DuckDB SQL: the same key,
// order, neighbour comparison, classes and listed pairs as a twin6 check run
// with the benchmark's design, over a table exported beforehand by
// twin6-bench-export. Only the SQL is timed, on all of DuckDB's threads; the
// records are loaded into memory first.
//
//   node duckdb_check.mjs [--keep-case] [--keep-space] [--keep-punct]
//       [--threads=N] [--pairs-out=FILE] EXPORT.CSV FIELD[:START:CHECKS] ...
//
// Prints the counts as the other benchmark programs do ("duckdb:
// records=... pairs=... checks=... key_len=... exact=... probable=...
// possible=...") and DUCKDB_SECONDS=<the SQL's wall time>. --pairs-out
// writes the listed pairs (original,duplicate,level, in key order) after
// the timing, to compare with twin6's pairs file.
import { readFileSync, openSync, readSync, closeSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const FILL = '\u00f5';  // the fill character of a compared part (byte 0xF5)
const SPACES = [9, 10, 11, 12, 13, 32];
const PUNCTUATION = [];
for (const [a, b] of [[33, 47], [58, 64], [91, 96], [123, 126]]) {
  for (let c = a; c <= b; c++) PUNCTUATION.push(c);
}

function usage(why) {
  console.error(`duckdb_check: ${why}`);
  console.error('usage: node duckdb_check.mjs [--keep-case] [--keep-space] [--keep-punct] ' +
                '[--threads=N] [--pairs-out=FILE] EXPORT.CSV FIELD[:START:CHECKS] ...');
  process.exit(2);
}

const opt = { ignCase: true, ignSpace: true, ignPunct: true, threads: 0, pairsOut: '' };
const positional = [];
for (const a of process.argv.slice(2)) {
  if (a === '--keep-case') opt.ignCase = false;
  else if (a === '--keep-space') opt.ignSpace = false;
  else if (a === '--keep-punct') opt.ignPunct = false;
  else if (a.startsWith('--threads=')) opt.threads = Number(a.slice(10));
  else if (a.startsWith('--pairs-out=')) opt.pairsOut = a.slice(12);
  else if (a.startsWith('--')) usage(`unknown option ${a}`);
  else positional.push(a);
}
if (positional.length < 2) usage('EXPORT.CSV and at least one field are needed');
const [exportPath, ...specs] = positional;

// The first line of the export: each field's TYPE:LENGTH:DECIMALS:NAME, in
// the table's order, which is the order the check keys and compares them
// in; each field named on the command line is found there by its name.
const fd = openSync(exportPath, 'r');
const head = Buffer.alloc(4096);
const got = readSync(fd, head, 0, head.length, 0);
closeSync(fd);
const typeLine = head.subarray(0, got).toString('utf8').split('\n')[0];
if (!typeLine.startsWith('#')) usage(`${exportPath} is not an export of twin6-bench-export`);
const types = typeLine.slice(1).trim().split(/\s+/).map((w) => {
  const [type, length, decimals, name] = w.split(':');
  return { type, length: Number(length), decimals: Number(decimals), name: (name ?? '').toUpperCase() };
});
if (types.length !== specs.length) usage('the fields do not match the export');
const fields = types.map((t, i) => {
  const spec = specs.find((x) => x.split(':')[0].toUpperCase() === t.name);
  if (!t.name) usage(`${exportPath} names no fields: export it again with twin6-bench-export`);
  if (spec === undefined) usage(`the export's field ${t.name} is not named`);
  const [, start, checks] = spec.split(':');
  const given = start !== undefined && checks !== undefined;
  return {
    col: `F${i + 1}`, ...t,
    start: given ? Number(start) : 1,
    checks: given ? Number(checks) : (t.type === 'D' ? 8 : t.length),
  };
});

const sqlString = (s) => `'${s.replaceAll("'", "''")}'`;
const hex = (c) => `\\x{${c.toString(16).padStart(2, '0')}}`;
const LOWER = 'abcdefghijklmnopqrstuvwxyz';
const UPPER = LOWER.toUpperCase();
// a-z upper-cased and nothing else. upper() also maps the letters of 128
// and more (the export's bytes of 128 and more), so it serves only a text
// that is all ASCII (as many characters as UTF-8 bytes); translate() builds
// its character map on every row and is kept for the rest.
const upperAscii = (x) =>
  `CASE WHEN strlen(${x}) = length(${x}) THEN upper(${x}) ELSE translate(${x}, '${LOWER}', '${UPPER}') END`;
// The blanks and punctuation the ignore options drop, removed in runs by
// one regular expression (a character class of their codes). Most texts
// hold no dropped character but the blank, and replace() takes the blanks
// out of those faster than the expression does.
const DROPPED = [...(opt.ignSpace ? SPACES : []), ...(opt.ignPunct ? PUNCTUATION : [])];
const RARE = DROPPED.filter((c) => c !== 32);
function dropChars(x) {
  if (!DROPPED.length) return x;
  const all = `regexp_replace(${x}, '[${DROPPED.map(hex).join('')}]+', '', 'g')`;
  if (!opt.ignSpace) return all;
  return `CASE WHEN regexp_matches(${x}, '[${RARE.map(hex).join('')}]') THEN ${all} ELSE replace(${x}, ' ', '') END`;
}
// STRIP with the ignore options: a-z upper-cased, blanks and punctuation out.
const strip = (x) => (opt.ignCase ? upperAscii(dropChars(x)) : dropChars(x));
const blank = (x) => `(trim(${x}) = '')`;
const validDate = (x) =>
  `(regexp_full_match(${x}, '[0-9]{8}') AND try_strptime(${x}, '%Y%m%d') IS NOT NULL)`;
function zeroNumber(f) {
  const z = '0' + (f.decimals ? '.' + '0'.repeat(f.decimals) : '');
  return sqlString(z.padStart(f.length));
}
// The field as the key holds it.
function indexForm(f) {
  const x = f.col;
  if (f.type === 'D') return `CASE WHEN ${validDate(x)} THEN ${x} ELSE '        ' END`;
  if (f.type === 'N' || f.type === 'F') return `CASE WHEN ${blank(x)} THEN ${zeroNumber(f)} ELSE ${x} END`;
  if (f.type === 'L') return `CASE WHEN left(${x}, 1) IN ('T', 't', 'Y', 'y') THEN 'T' ELSE 'F' END`;
  return x;
}
// The field as it is compared: numbers without blanks, dates as MM/DD/YY.
function comparisonText(f) {
  const x = f.col;
  if (f.type === 'D') {
    return `CASE WHEN ${validDate(x)} THEN substr(${x}, 5, 2) || '/' || substr(${x}, 7, 2) || '/' || ` +
           `substr(${x}, 3, 2) ELSE '  /  /  ' END`;
  }
  if (f.type === 'N' || f.type === 'F') return `trim(${indexForm(f)})`;
  return indexForm(f);
}
// The compared part: from the start, normalised, cut, trailing blanks filled.
function comparedPart(f) {
  const from = `substr(${comparisonText(f)}, ${Math.max(f.start, 1)})`;
  return `rpad(rtrim(left(${strip(from)}, ${f.checks}), ' '), ${f.checks}, '${FILL}')`;
}
// The hits of one field of a pair: all its checks when both parts are
// equal, else the equal positions before the first fill character of
// either part (m of them compared).
// hamming() counts unequal bytes and wants texts of one byte length, so it
// serves only where both compared texts are ASCII; a character of 128 or
// more (two bytes in UTF-8) has the positions compared one by one.
function fieldHits(f, i) {
  const a = `p${i}`, b = `q${i}`;
  const before = (x) => `CASE WHEN ${x} = 0 THEN ${f.checks} ELSE ${x} - 1 END`;
  const m = `least(${before(`fa${i}`)}, ${before(`fb${i}`)})`;
  const la = `left(${a}, ${m})`, lb = `left(${b}, ${m})`;
  const unequal = `CASE WHEN strlen(${la}) = ${m} AND strlen(${lb}) = ${m} THEN hamming(${la}, ${lb}) ` +
      `ELSE length(list_filter(range(1, ${m} + 1), lambda j: substr(${a}, j, 1) <> substr(${b}, j, 1))) END`;
  return `CASE WHEN ${a} = ${b} THEN ${f.checks} WHEN ${m} = 0 THEN 0 ELSE ${m} - ${unequal} END`;
}

const keyLen = fields.reduce((n, f) => n + f.length, 0);
const total = fields.reduce((n, f) => n + f.checks, 0);
const [exactLo, probHi, probLo, possHi, possLo] = [total, total - 1, total - 1, total - 2, total - 2];
// The three classes run without a gap from the lowest hits up, so a pair is
// listed when it has at least that many. A field whose parts differ misses
// at least one check, so a pair with more unequal fields than the checks it
// may miss is dropped before its hits are counted.
const lowest = Math.min(exactLo, probLo, possLo);
if (possHi + 1 !== probLo || probHi + 1 !== exactLo) usage('the classes must run without a gap');
// STRIP works character by character, so the key's stripped text is its
// fields' stripped texts joined. A character field compared from its first
// character is stripped once, for its part of the key and its compared part
// (the key upper-cases it also when case is kept).
const shared = (f) => f.type === 'C' && f.start <= 1;
const keyPart = (f, i) => {
  if (!shared(f)) return upperAscii(dropChars(indexForm(f)));
  return opt.ignCase ? `s${i}` : upperAscii(`s${i}`);
};
const part = (f, i) => (shared(f)
  ? `rpad(rtrim(left(s${i}, ${f.checks}), ' '), ${f.checks}, '${FILL}')` : comparedPart(f));
const key = `rpad(${fields.map(keyPart).join(' || ')}, ${keyLen}, ' ')`;
const stripped = fields.map((f, i) => (shared(f) ? `, ${strip(f.col)} AS s${i}` : '')).join('');
// The order is numbered by one window (row_number alone sorts fast; lead()
// over the parts copies their strings and took longer than the sort), and
// each record meets the next by that number in a hash join.
const check = `
CREATE OR REPLACE TEMP TABLE listed AS
WITH stripped AS (
  SELECT *${stripped} FROM t
), keyed AS (
  SELECT REC, ${key} AS k, ${fields.map((f, i) => `${part(f, i)} AS p${i}`).join(', ')}
  FROM stripped
), ordered AS (
  SELECT row_number() OVER (ORDER BY k, REC) AS pos, REC, ${fields.map((_, i) => `p${i}`).join(', ')}
  FROM keyed
), neighbours AS (
  SELECT a.pos, a.REC AS original, b.REC AS duplicate,
         ${fields.map((_, i) => `a.p${i}, b.p${i} AS q${i}`).join(', ')}
  FROM ordered a JOIN ordered b ON b.pos = a.pos + 1
), marked AS (
  SELECT *, ${fields.map((_, i) => `strpos(p${i}, '${FILL}') AS fa${i}, strpos(q${i}, '${FILL}') AS fb${i}`).join(', ')}
  FROM neighbours
  WHERE ${fields.map((_, i) => `(p${i} <> q${i})::INTEGER`).join(' + ')} <= ${total - lowest}
), scored AS (
  SELECT pos, original, duplicate, ${fields.map((f, i) => fieldHits(f, i)).join(' + ')} AS hits FROM marked
)
SELECT pos, original, duplicate, hits,
       CASE WHEN hits >= ${exactLo} THEN 'exact'
            WHEN hits BETWEEN ${probLo} AND ${probHi} THEN 'probable'
            WHEN hits BETWEEN ${possLo} AND ${possHi} THEN 'possible' END AS level
FROM scored
WHERE hits >= ${lowest}`;
const counts = `
SELECT (SELECT count(*) FROM t) AS records,
       count(*) FILTER (WHERE level = 'exact') AS exact,
       count(*) FILTER (WHERE level = 'probable') AS probable,
       count(*) FILTER (WHERE level = 'possible') AS possible
FROM listed`;

const instance = await DuckDBInstance.create(':memory:',
  opt.threads > 0 ? { threads: String(opt.threads) } : {});
const con = await instance.connect();
const columns = ['REC: BIGINT', ...fields.map((f) => `${f.col}: VARCHAR`)]
  .map((c) => { const [n, t] = c.split(': '); return `'${n}': '${t}'`; }).join(', ');
await con.run(`CREATE TABLE t AS SELECT * FROM read_csv(${sqlString(exportPath)}, skip = 1,
  header = true, quote = '"', escape = '"', delim = ',', columns = {${columns}})`);

const t0 = process.hrtime.bigint();
await con.run(check);
const result = (await con.runAndReadAll(counts)).getRowObjects()[0];
const seconds = Number(process.hrtime.bigint() - t0) / 1e9;

const n = Number(result.records);
console.log(`duckdb: records=${n} pairs=${Math.max(n - 1, 0)} checks=${total} key_len=${keyLen} ` +
            `exact=${result.exact} probable=${result.probable} possible=${result.possible}`);
console.log(`duckdb: threads=${(await con.runAndReadAll("SELECT current_setting('threads') AS t")).getRowObjects()[0].t}`);
console.log(`DUCKDB_SECONDS=${seconds.toFixed(3)}`);
if (opt.pairsOut) {
  await con.run(`COPY (SELECT original, duplicate, level FROM listed ORDER BY pos)
                 TO ${sqlString(opt.pairsOut)} (HEADER false, DELIMITER ',')`);
}
