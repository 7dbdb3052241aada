export {
  buttonClass,
  chipClass,
  joinClassNames,
  type ButtonClassOptions,
  type ButtonSize,
  type ButtonVariant,
} from "./classes";
export { ConfirmDialog, type ConfirmDialogProps, type ConfirmVariant } from "./ConfirmDialog";
export {
  Logo,
  LOGO_MIN_WIDTHS,
  logoAssetPath,
  type LogoLockup,
  type LogoProps,
  type LogoScheme,
  type LogoVariant,
} from "./Logo";
export { LOGO_MARK_PATH, LogoSpinner, type LogoSpinnerProps } from "./LogoSpinner";
export {
  DOCK_ORDER,
  DOCK_ROOM,
  FloatingDockItem,
  FloatingDockProvider,
  type FloatingDockItemProps,
} from "./FloatingDock";
export { PAGE_FAILED, PageErrorBoundary, type PageErrorBoundaryProps } from "./PageErrorBoundary";
export { SOCIAL_ICONS, SocialIcon, type SocialIconName, type SocialIconProps } from "./SocialIcon";
