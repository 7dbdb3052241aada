// A page whose module loads the first time the page renders: the first page of a window parses
// only its own code. The render waits in the nearest Suspense boundary meanwhile; a module that
// fails to load throws to the nearest error boundary.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export interface LazyPage extends LazyExoticComponent<ComponentType> {
  /** Loads the page's module now, once; resolves when it has loaded. */
  preload: () => Promise<void>;
}

type PageModule = { default: ComponentType };

/** A thenable that calls back at once. React renders a lazy component without suspending when
 *  its loader's thenable does so. */
function settled(module: PageModule): Promise<PageModule> {
  return { then: (resolve: (value: PageModule) => void) => resolve(module) } as Promise<PageModule>;
}

/** The component exported as `name` by the module `load` imports, loaded on its first render or
 *  by `preload`; a page loaded beforehand renders without passing through the fallback. */
export function lazyPage<Name extends string>(
  load: () => Promise<Record<Name, ComponentType>>,
  name: Name,
): LazyPage {
  let loaded: PageModule | undefined;
  let loading: Promise<PageModule> | undefined;
  const loadOnce = () =>
    (loading ??= load().then((module) => (loaded = { default: module[name] })));
  return Object.assign(
    lazy(() => (loaded ? settled(loaded) : loadOnce())),
    {
      preload: async () => {
        await loadOnce();
      },
    },
  );
}
