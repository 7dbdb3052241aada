// For tests: jsdom's media elements play nothing. These count play, pause and load calls, report the
// play, pause and seeked events and the paused state a real element would, and let a test set what
// the element reports as its length.

export const mediaCalls = { played: 0, paused: 0, loaded: 0 };

const playing = new WeakSet<HTMLMediaElement>();
const positions = new WeakMap<HTMLMediaElement, number>();

export function installFakeMediaElement(): void {
  HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
    mediaCalls.played++;
    playing.add(this);
    this.dispatchEvent(new Event("play"));
    return Promise.resolve();
  };
  HTMLMediaElement.prototype.pause = function (this: HTMLMediaElement) {
    mediaCalls.paused++;
    playing.delete(this);
    this.dispatchEvent(new Event("pause"));
  };
  Object.defineProperty(HTMLMediaElement.prototype, "paused", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return !playing.has(this);
    },
  });
  // A seek completes at once.
  Object.defineProperty(HTMLMediaElement.prototype, "currentTime", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return positions.get(this) ?? 0;
    },
    set(this: HTMLMediaElement, seconds: number) {
      positions.set(this, seconds);
      this.dispatchEvent(new Event("seeked"));
    },
  });
  HTMLMediaElement.prototype.load = function (this: HTMLMediaElement) {
    mediaCalls.loaded++;
    this.playbackRate = this.defaultPlaybackRate;
  };
  mediaCalls.played = 0;
  mediaCalls.paused = 0;
  mediaCalls.loaded = 0;
}

/** Makes the element report `seconds` as its length, having read the stream's start, then fires
 *  `event` ("loadedmetadata" or "durationchange") when given. */
export function reportLength(element: HTMLMediaElement, seconds: number, event?: string): void {
  Object.defineProperty(element, "duration", { value: seconds, configurable: true });
  Object.defineProperty(element, "readyState", {
    value: HTMLMediaElement.HAVE_METADATA,
    configurable: true,
  });
  if (event) element.dispatchEvent(new Event(event));
}
