// Faults injected by tests. A rule matches a request by method and by text its path and query
// contain, may let the first matches through, and then acts on a number of them: answers a
// canned status, drops the connection unread, lets the request complete and drops the answer,
// holds the request until released, rewrites the Location of the answer or removes a header
// from it.

export interface FaultRule {
  /** Text that the request's path and query must contain. */
  match: string;
  method?: string;
  /** How many matching requests pass untouched before the rule acts (default 0). */
  skip?: number;
  /** How many requests the rule acts on (default 1); afterwards it is gone. */
  times?: number;
  /** Answer this status with `headers` and `body` instead of serving the request. */
  status?: number;
  headers?: Record<string, string>;
  body?: unknown;
  /** A Retry-After header on the canned answer: seconds, or a date that many seconds ahead on
   *  the service's clock. */
  retryAfter?: { seconds: number; asDate?: boolean };
  /** Close the connection without reading the request. */
  drop?: boolean;
  /** Serve the request, then close the connection instead of answering (the effect stays). */
  dropAnswer?: boolean;
  /** Keep the request waiting until the test releases it, then serve it. */
  hold?: boolean;
  /** Replace the answer's Location header; "{location}" stands for the original value. */
  location?: string;
  /** Serve the request and leave this header out of the answer (the effect stays). */
  removeHeader?: string;
}

export type FaultSpec = FaultRule;

const ACTIONS = ["status", "drop", "dropAnswer", "hold", "location", "removeHeader"] as const;

/** Requests waiting for the test to let them go on. */
export class HeldRequests {
  private waiting: Array<{ description: string; release: () => void }> = [];

  hold(description: string): Promise<void> {
    return new Promise((release) => this.waiting.push({ description, release }));
  }

  /** What is waiting, in order of arrival ("METHOD path?query"). */
  list(): string[] {
    return this.waiting.map((entry) => entry.description);
  }

  /** Lets every waiting request go on; answers how many there were. */
  releaseAll(): number {
    const released = this.waiting;
    this.waiting = [];
    for (const entry of released) entry.release();
    return released.length;
  }
}

export class Faults {
  private rules: Array<FaultRule & { skip: number; times: number }> = [];

  add(rule: FaultRule): void {
    const actions = ACTIONS.filter(
      (action) => rule[action] !== undefined && rule[action] !== false,
    );
    if (actions.length !== 1) {
      throw new Error(`A fault needs exactly one of ${ACTIONS.join(", ")}; got ${actions.length}`);
    }
    if (typeof rule.match !== "string") throw new Error("A fault needs a match text");
    this.rules.push({ ...rule, skip: rule.skip ?? 0, times: rule.times ?? 1 });
  }

  /** The rule that acts on this request, if any, spending one of its uses. */
  take(method: string, pathAndQuery: string): FaultRule | undefined {
    for (const rule of this.rules) {
      const matches =
        pathAndQuery.includes(rule.match) &&
        (rule.method === undefined || rule.method.toUpperCase() === method);
      if (!matches) continue;
      if (rule.skip > 0) {
        rule.skip -= 1;
        continue;
      }
      rule.times -= 1;
      if (rule.times <= 0) this.rules = this.rules.filter((candidate) => candidate !== rule);
      return rule;
    }
    return undefined;
  }

  clear(): void {
    this.rules = [];
  }
}

/** The headers of a canned answer, with its Retry-After written out. */
export function cannedHeaders(rule: FaultRule, nowMs: number): Record<string, string> {
  const headers = { ...rule.headers };
  if (rule.retryAfter) {
    const { seconds, asDate } = rule.retryAfter;
    headers["Retry-After"] = asDate
      ? new Date(nowMs + seconds * 1000).toUTCString()
      : String(seconds);
  }
  return headers;
}
