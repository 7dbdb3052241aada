// The service's clock: the real time plus a shift that tests set to mimic a server whose clock
// differs from the client's.

export class ServiceClock {
  private offsetMs = 0;

  nowMs(): number {
    return Date.now() + this.offsetMs;
  }

  nowSeconds(): number {
    return Math.floor(this.nowMs() / 1000);
  }

  nowIso(): string {
    return new Date(this.nowMs()).toISOString();
  }

  setOffsetSeconds(seconds: number): void {
    this.offsetMs = seconds * 1000;
  }

  reset(): void {
    this.offsetMs = 0;
  }
}
