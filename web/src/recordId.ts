// Records made by the pages are keyed by their creation time in milliseconds,
// written as decimal text. Two records made within the same millisecond (or
// after the clock stepped back) would share an id, and with it a table row key
// and a start/stop target, so such a record takes the next free number.
let lastIssued = 0;

/** A new record id: the current time in ms as decimal text, never repeated. */
export function newRecordId(now: number = Date.now()): string {
  const id = now > lastIssued ? Math.floor(now) : lastIssued + 1;
  lastIssued = id;
  return String(id);
}
