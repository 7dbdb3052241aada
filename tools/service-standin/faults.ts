// Faults injected by tests: a matching request gets a canned answer, or no answer at all.

export interface FaultRule {
  /** Text that the request's path and query must contain. */
  match: string;
  method?: string;
  /** How many requests the rule answers; afterwards it is gone. */
  times: number;
  status?: number;
  headers?: Record<string, string>;
  body?: unknown;
  /** Close the connection without answering. */
  drop?: boolean;
}

export class Faults {
  private rules: FaultRule[] = [];

  add(rule: FaultRule): void {
    this.rules.push({ ...rule });
  }

  /** The first rule that matches the request, spending one of its uses. */
  take(method: string, pathAndQuery: string): FaultRule | undefined {
    const rule = this.rules.find(
      (candidate) =>
        pathAndQuery.includes(candidate.match) &&
        (candidate.method === undefined || candidate.method.toUpperCase() === method),
    );
    if (!rule) return undefined;
    rule.times -= 1;
    if (rule.times <= 0) this.rules = this.rules.filter((candidate) => candidate !== rule);
    return rule;
  }

  clear(): void {
    this.rules = [];
  }
}
