// "/templates": the built-in and the user's own summary templates, searched, filtered by
// category and split into "Recommended" and "My Templates"; a drawer reads, creates and edits
// them, and the list follows the table's changes live.
import { LayoutTemplate, Plus, Search, Sparkles, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { TemplateCard } from "./TemplateCard";
import { TemplateEditorDrawer } from "./TemplateEditorDrawer";
import { TemplateFilters } from "./TemplateFilters";
import { useTemplatesPage } from "./use-templates-page";

export function TemplatesPage() {
  const { t } = useTranslation();
  const {
    userId,
    loading,
    templates,
    prefs,
    search,
    setSearch,
    tab,
    setTab,
    category,
    setCategory,
    categories,
    groups,
    drawer,
    openTemplate,
    editTemplate,
    startNewTemplate,
    closeDrawer,
    onEdit,
    onBackToView,
    saveTemplate,
    toggleStar,
    toggleDefault,
    pendingDeleteId,
    askDelete,
    cancelDelete,
    confirmDelete,
  } = useTemplatesPage();

  if (loading) {
    return (
      <div data-page="TemplatesPage" className="h-full">
        <ContentSpinner />
      </div>
    );
  }

  const shown = groups[tab];
  const drawerTemplate = drawer.template;
  const pendingName = templates.find((template) => template.id === pendingDeleteId)?.name;
  const newButton = (
    <button type="button" className={buttonClass({ size: "sm" })} onClick={startNewTemplate}>
      <Plus size={16} aria-hidden="true" />
      {t("New Template")}
    </button>
  );

  return (
    <div data-page="TemplatesPage" className="h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 px-4 py-6">
        <header className="flex flex-wrap items-start justify-between gap-3">
          <div className="min-w-0">
            <h1 className="text-xl font-semibold">{t("Templates")}</h1>
            <p className="text-sm text-foreground-secondary">
              {t("Manage summary templates for processing your notes")}
            </p>
          </div>
          {newButton}
        </header>
        <TemplateFilters
          query={search}
          onQueryChange={setSearch}
          categories={categories}
          category={category}
          onCategoryChange={setCategory}
          tab={tab}
          onTabChange={setTab}
          groups={groups}
        />
        {shown.length > 0 ? (
          <ul className="flex flex-col gap-2">
            {shown.map((template, index) => (
              <TemplateCard
                key={template.id}
                template={template}
                isOwn={Boolean(userId) && template.user_id === userId}
                isDefault={prefs.defaultTemplateId === template.id}
                isStarred={prefs.starredIds.includes(template.id)}
                onView={() => openTemplate(template)}
                onEdit={() => editTemplate(template)}
                onDelete={() => askDelete(template.id)}
                onToggleStar={() => toggleStar(template.id)}
                delay={index * 50}
              />
            ))}
          </ul>
        ) : search !== "" || category !== "all" ? (
          <EmptyState
            icon={Search}
            title={t("No matching templates")}
            line={t("Try a different search or category")}
          />
        ) : tab === "mine" ? (
          <EmptyState
            icon={LayoutTemplate}
            title={t("No templates yet")}
            line={t("Create your first template to customize how your notes are summarized")}
          >
            {newButton}
          </EmptyState>
        ) : (
          <EmptyState
            icon={Sparkles}
            title={t("No templates available")}
            line={t("Check back later for recommended templates")}
          />
        )}
      </div>
      {drawer.open && (
        <TemplateEditorDrawer
          template={drawerTemplate}
          mode={drawer.mode}
          isOwn={drawerTemplate ? drawerTemplate.user_id === userId : true}
          isDefault={drawerTemplate !== null && prefs.defaultTemplateId === drawerTemplate.id}
          isStarred={drawerTemplate !== null && prefs.starredIds.includes(drawerTemplate.id)}
          fields={drawer.form}
          onFieldsChange={drawer.setForm}
          saving={drawer.saving}
          onSave={() => void saveTemplate()}
          onClose={closeDrawer}
          onEdit={onEdit}
          onBackToView={onBackToView}
          {...(drawerTemplate && {
            onDelete: () => askDelete(drawerTemplate.id),
            onToggleStar: () => toggleStar(drawerTemplate.id),
            onSetDefault: () => toggleDefault(drawerTemplate.id),
          })}
        />
      )}
      <ConfirmDialog
        open={pendingDeleteId !== null}
        title={t("Delete Template")}
        message={
          pendingName
            ? t('Delete "{{name}}"? This cannot be undone.', { name: pendingName })
            : t("Delete this template? This cannot be undone.")
        }
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={() => void confirmDelete()}
        onCancel={cancelDelete}
      />
    </div>
  );
}

function EmptyState({
  icon: Icon,
  title,
  line,
  children,
}: {
  icon: LucideIcon;
  title: string;
  line: string;
  children?: React.ReactNode;
}) {
  return (
    <div className="flex flex-col items-center gap-2 py-12 text-center">
      <Icon size={32} className="text-foreground-secondary" aria-hidden="true" />
      <p className="font-medium">{title}</p>
      <p className="text-sm text-foreground-secondary">{line}</p>
      {children}
    </div>
  );
}
