// A session store that lives only as long as the page, for windows that must not persist one.

const items = new Map<string, string>();

export const memoryAuthStorage = {
  getItem: (key: string): string | null => items.get(key) ?? null,
  setItem: (key: string, value: string): void => {
    items.set(key, value);
  },
  removeItem: (key: string): void => {
    items.delete(key);
  },
};
