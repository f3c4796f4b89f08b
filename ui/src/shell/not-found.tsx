// The page for a path no route matches. Its texts are fixed English.
import { CircleAlert } from "lucide-react";

export function NotFound() {
  return (
    <div className="flex min-h-[60vh] w-full items-center justify-center">
      <div lang="en" dir="ltr" className="kel-card w-full max-w-md rounded-xl border p-6">
        <div className="mb-4 flex items-center gap-2">
          <CircleAlert className="h-8 w-8 text-danger" aria-hidden="true" />
          <h1 className="text-2xl font-bold">404 Page Not Found</h1>
        </div>
        <p className="kel-muted text-sm">Did you forget to add the page to the router?</p>
      </div>
    </div>
  );
}
